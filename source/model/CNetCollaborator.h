// The common base of the map model, its devices, networks and links: a
// collaborator whose broadcasts can be switched off as a whole (a map
// being taken apart or rebuilt announces nothing; what is suppressed is
// dropped, not replayed later) and which carries the selected flag of the
// map file and the map view.
//
// Flags: bit 0 (1) broadcasting on, set by the initialiser; bit 1 (2)
// selected.
#pragma once

#include "CCollaborator.h"

class CStream;
class CWebStream;

class CNetCollaborator : public CCollaborator {
public:
    enum : UInt32 { kBroadcastOn = 1, kSelected = 2 };

    // Broadcasting on, not selected.
    void INetCollaborator();

    // Passed on only while broadcasting is on.
    void BroadcastChange(SInt32 reason, void* info) override;

    virtual void SetBroadcastOn(Boolean on) { SetFlag(kBroadcastOn, on); }
    Boolean IsBroadcastOn() const { return (itsNetFlags & kBroadcastOn) != 0; }
    void SetSelected(Boolean on) { SetFlag(kSelected, on); }
    Boolean IsSelected() const { return (itsNetFlags & kSelected) != 0; }

    // The information texts; "**** Empty ****\r" unless a device, network
    // or link class says more.
    virtual void PrintShortInfo(CStream* stream);
    virtual void PrintLongInfo(CStream* stream);

    // Every dependent of aCollab, from the last to the first, stops
    // depending on it and depends on this object instead. aCollab must be
    // a live object that depends on nothing. Device kinds that take over
    // more from the object they replace add it here.
    virtual void CopyDependents(CNetCollaborator* aCollab);

protected:
    ~CNetCollaborator() override = default;

    // "*popuptext.html", in any case: the web method of an object's pop-up.
    static Boolean IsPopupTextMethod(const unsigned char* method);
    // The long information text, into the page as styled text (pre as the
    // HTML writer takes it); true.
    Boolean InsertPopupText(CWebStream* stream, Boolean pre);
    // The page method of the map's web folder, titled title; true.
    static Boolean WriteMapPage(CWebStream* stream, const unsigned char* method, const unsigned char* title);

private:
    void SetFlag(UInt32 flag, Boolean on) { itsNetFlags = on ? (itsNetFlags | flag) : (itsNetFlags & ~flag); }

    UInt32 itsNetFlags = 0;
};
