// The pop-ups opened on one open map (CTarnOpenPopup), owned here: the
// open map keeps one list and answers KC_openpopup and KC_closepopup
// through it.
//
// A pop-up is named by the client's target text: "v" and a vertex id
// names the device or network of that vertex, "e" and an edge id the
// link of that edge (ids as the map document resolves them). Any other
// text, a vertex of neither kind, an edge of no link, and any name once
// kMaxPopups pop-ups that connections hold are open on the map give no
// pop-up (those nobody holds any more, left by connections that went,
// make room first). The cap matters because the name is kept cut to 31
// bytes: a look-up by a longer name never finds the pop-up it made, so
// each reopen would make one more.
//
// A pop-up whose target went away asks to be dropped (ClosePopup) from
// inside the target's broadcast; it is disposed at the next look-up, or
// with the list. Main thread only.
#pragma once

#include <vector>

#include "CObject.h"
#include "RTQDoc.h"

class CCollaborator;
class CStream;
class CTarnOpenPopup;

class CTarnPopupList : public CObject {
public:
    enum : SInt32 { kMaxPopups = 256 };

    void ITarnPopupList(RTQDoc doc);
    // Disposes every pop-up.
    void Dispose() override;

    // "g%lx" with the map's graph id.
    void GetGraphID(unsigned char* id) const;

    // Drops the pop-ups that asked to go, then the one of that name; NULL
    // when none.
    CTarnOpenPopup* FindTarnOpenPopup(const unsigned char* name);
    // A new pop-up of that name, or NULL (see above).
    CTarnOpenPopup* NewTarnOpenPopup(const unsigned char* name);
    void DisposeTarnOpenPopup(CTarnOpenPopup* popup);
    // The connection no longer has any pop-up of the map open; those it
    // alone held are disposed.
    void LetGo(CCollaborator* connection);
    // The pop-up's target went: it is dropped later.
    void ClosePopup(CTarnOpenPopup* popup);
    void RemoveClosedPopups();

    SInt32 GetCount() const { return SInt32(itsPopups.size()); }
    // Each pop-up's console lines.
    void DoCmdList(CStream* out);

protected:
    ~CTarnPopupList() override = default;

private:
    void DisposeUnheldPopups();

    RTQDoc itsDoc;
    UInt32 itsGraphID = 0;
    std::vector<CTarnOpenPopup*> itsPopups;
    Boolean itsPopupClosed = FALSE;
};
