// The pop-up of one device, network or link of an open map, opened by
// KC_openpopup: the object's long information text (the text of its
// pop-up window) as "<popup name='TITLE'><TQML>TEXT</TQML></popup>", and
// the same element again whenever the object changes. Shared by every
// connection that opened the same pop-up name on the map; owned by the
// map's pop-up list (CTarnPopupList), which finds, makes and disposes it.
//
// It depends on its target and hears:
//
//   0x3000 device polled, 0x3009 threshold level changed, 0x4000 link
//          polled: KU_popupchange with the map id, the pop-up name and the
//          whole element, to every connection that has it open;
//   0x3005 device going, 0x4001 link disposed, 0x5000 network going:
//          KU_popupclose with the map id and the name, once; then every
//          connection lets go and the list is asked to drop the pop-up
//          (it may be inside the target's broadcast, so not at once);
//   0x300A the device was replaced by one of another probe kind: the
//          successor (the change's info) is the target from now on.
//
// The name is the client's target text, cut to 31 bytes. The title is the
// device's nickname, the network's user-defined name, or the link's
// device's nickname, ": " and the link's id text, cut to its first line.
// The element is ASCII: the title's bytes above 0x7F are left for the
// connection to write as references, the text's (Latin-1 once it is in the
// transfer form) are written as references here. Main thread only.
#pragma once

#include "CTarnListener.h"

class CNetCollaborator;
class CTarnPopupList;

class CTarnOpenPopup : public CTarnListener {
public:
    enum : SInt32 { kMaxNameLength = 31 };

    void ITarnOpenPopup(CTarnPopupList* owner, CNetCollaborator* target, const unsigned char* name);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;

    // Exact comparison with the stored (cut) name.
    Boolean EqualName(const unsigned char* name) const;
    Boolean IsDone() const { return itsTarget == nullptr; }
    CNetCollaborator* GetTarget() const { return itsTarget; }
    void GetName(unsigned char* name) const;

    // The pop-up element; an empty title and text once the target went.
    void WritePopup(CStream* stream);

protected:
    ~CTarnOpenPopup() override = default;

private:
    // The update emptied, with the code, the map id and the name.
    CTarnUpdate* StartPopupUpdate(TarnEventCode code);
    void SendPopupChange();
    void SendPopupClose();
    // The target is forgotten and the list asked to drop this pop-up.
    void DisposeMeLater();
    // The title, one line, not yet escaped.
    void GetTitle(unsigned char* title);

    CTarnPopupList* itsOwner = nullptr;
    CNetCollaborator* itsTarget = nullptr;
    unsigned char itsName[kMaxNameLength + 1] = {0};
};
