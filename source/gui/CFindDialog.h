// The Find dialog (template 508) and the class-wide memory of the last
// confirmed search: its text and the address the text names (owned here,
// replaced at each confirmed search), which Find Again and Find in Next
// Map search for in the maps. Lives for the run of the program, never
// saved. Main thread only.
//
// ChooseFind: the field (item 1, required, at most 32 characters) starts
// with the last search text; "Find" (item 2, command 100) is enabled only
// while the field holds text. The dialog opens where it was last closed
// (also after a Cancel). On Find the text becomes the search text and is
// read as an address or host name, looked up with progress and cancel
// (RNodeAddrProgressDialog): the address found, or none when the text
// names none, becomes the search address; the answer is TRUE. Cancel
// answers FALSE and changes nothing. While it is up, the modal dialog's
// menu bar leaves Find and Find Again disabled.
#pragma once

#include "CGenericDLOGDirector.h"

class CNodeAddr;

class CFindDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 508, kSearchItem = 1, kFindItem = 2 };
    enum : SInt32 { kMaxSearchLength = 32 };

    static Boolean ChooseFind();
    virtual Boolean TalkToUser();
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // The last search text (empty before the first search).
    static void GetSearchString(unsigned char* text);
    // The address the last search text names; NULL for none.
    static CNodeAddr* GetSearchAddress();
    static Boolean SearchStringExists();
    // A confirmed search: the text (cut to 255 bytes) and its address, or
    // NULL; the address becomes the class's, the previous one is disposed.
    static void SetSearch(const unsigned char* text, CNodeAddr* address);
    // Where the dialog's content was last shown ({0, 0}: centred).
    static Point GetPosition() { return cPosition; }
    static void SetPosition(Point where) { cPosition = where; }

protected:
    ~CFindDialog() override = default;
    virtual void UpdateFindButton();
    // The text read as an address or host name; NULL when it names none
    // (or the lookup was stopped).
    static CNodeAddr* LookUpSearchAddress(const unsigned char* text);

private:
    static Str255 cSearchString;
    static CNodeAddr* cSearchAddress;
    static Point cPosition;
};
