// The table of a server's access list.
#include "CStreamAccessTable.h"

#include "CApplication.h"
#include "CArrayPaneDragger.h"
#include "CClipboard.h"
#include "CHandleStream.h"
#include "CMenuBartender.h"
#include "CScrollPane.h"
#include "CStreamAccessDialog.h"
#include "CStreamAccessList.h"
#include "CWindow.h"
#include "RXMLWriter.h"
#include "UCheckbox.h"
#include "UColor.h"
#include "UString.h"
#include "UTableText.h"
#include "UWindowSystem.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// The grey of a rule that can never decide.
constexpr RGBColor kOvershadowedText = {0x9999, 0x9999, 0x9999};
constexpr SInt32 kCopyBlockSize = 2048;

}  // namespace

void CStreamAccessTable::IStreamAccessTable(CScrollPane* scrollPane, CBureaucrat* supervisor, CStreamAccessList* list,
                                            Boolean) {
    XAssertText(list, "list");
    IArrayPane(scrollPane, supervisor, 0, 0, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    SetDefaults(0, kRowHeight);
    // FALSE leaves the list with its owner, who has to keep it alive for as long as the table
    // draws from it.
    SetArray(list, FALSE);
    scrollPane->InstallPanorama(this);
}

void CStreamAccessTable::CreateTextEnvironment() {
    CArrayPane::CreateTextEnvironment();
    UTableText::SetTextFont(itsEnvironment, kTextFont, kTextSize);
}

// The cast is unchecked. It holds because IStreamAccessTable installs a CStreamAccessList; setting
// an array of another class would break every method that uses the rules.
CStreamAccessList* CStreamAccessTable::GetAccessList() const { return static_cast<CStreamAccessList*>(itsArray); }

SInt32 CStreamAccessTable::GetFirstSelectedRule() {
    // The search for a selected cell starts from the first cell. Rows count from 0 and rules from
    // 1, so selected row 2 is rule 3.
    LongPt cell = {0, 0};
    if (!GetSelect(TRUE, &cell)) return 0;
    const SInt32 rule = cell.v + 1;
    // A row can be left without a rule when the list has shrunk: row 4 gives rule 5, and with four
    // rules the answer is 0, which callers treat as no selection.
    return rule <= GetAccessList()->GetNumItems() ? rule : 0;
}

void CStreamAccessTable::SelectRule(SInt32 rule) {
    // The bound is the number of rows, not of rules, so a rule whose row has not been added yet is
    // ignored.
    if (rule < 1 || rule > GetRowCount()) return;
    const LongPt cell = {rule - 1, 0};
    SelectCell(&cell, FALSE, TRUE);
    ScrollToSelection();
}

void CStreamAccessTable::SyncRows() {
    const SInt32 rows = GetRowCount(), items = GetAccessList()->GetNumItems();
    // With 3 rows and 5 rules, 2 rows are added after row 2, the last one; with 5 rows and 3
    // rules, 2 rows are deleted from row 3 on. For an empty table the position becomes -1, ahead
    // of the first row.
    if (items > rows)
        AddRow(items - rows, rows - 1);
    else if (items < rows)
        DeleteRow(rows - items, items);
    // Needed even when the counts agree, since the rules behind the rows may have changed.
    Refresh();
}

// ---------------------------------------------------------------------------
// Drawing

void CStreamAccessTable::DrawCell(const LongPt* cell, const Rect* rect) {
    CStreamAccessList* list = GetAccessList();
    const SInt32 rule = cell->v + 1;
    // A redraw can reach a row whose rule is already gone; such a cell stays blank instead of
    // reading past the list's end.
    if (!gXGraphics || !list || rule < 1 || rule > list->GetNumItems()) return;
    const Boolean allow = list->NthAccess(rule) == kAllow;
    const Boolean dimmed = list->IsRuleOvershadowed(rule);
    const Rect icon = {rect->top, rect->left, SInt16(rect->top + 16), SInt16(rect->left + 16)};
    UCheckbox::DrawIcon(&icon, allow ? kAllowIconID : kDenyIconID, FALSE, dimmed);
    RGBColor fore;
    // The colour is saved here and put back at the end, so the grey of a dimmed rule does not
    // carry over into whatever is drawn next in this port.
    gXGraphics->GetForeColor(&fore);
    if (dimmed) gXGraphics->RGBForeColor(&kOvershadowedText);
    const SInt16 baseline = SInt16(rect->top + textOrigin.v);
    // Both texts share one baseline and are placed from the cell's left edge: in a cell starting
    // at 10, the access begins at 31 and the pattern at 81.
    gXGraphics->MoveTo(SInt16(rect->left + kAccessLeft), baseline);
    gXGraphics->DrawString(allow ? "ALLOW"_p : "DENY"_p);
    Str255 address;
    list->NthAddress(rule, address);
    gXGraphics->MoveTo(SInt16(rect->left + kAddressLeft), baseline);
    gXGraphics->DrawString(address);
    gXGraphics->RGBForeColor(&fore);
}

CMouseTask* CStreamAccessTable::MakeMouseTask(SInt16 modifiers) {
    if (!IsActive()) return CArrayPane::MakeMouseTask(modifiers);
    return New<CArrayPaneDragger>(&CArrayPaneDragger::IArrayPaneDragger, static_cast<CArrayPane*>(this), modifiers,
                                  selectionFlags);
}

// ---------------------------------------------------------------------------
// Editing

void CStreamAccessTable::DoAdd() {
    StreamAccess access = kAllow;
    Str255 pattern;
    UString::CopyPString("*.*.*.*"_p, pattern);
    // The pattern buffer serves both ways, offering the default and receiving what was typed.
    // Cancel returns before the list is touched.
    if (!CStreamAccessDialog::ChooseAccess(&access, pattern)) return;
    GetAccessList()->AddPermission(access, pattern);
    SelectRule(1);
}

void CStreamAccessTable::DoRemove() {
    const SInt32 rule = GetFirstSelectedRule();
    if (rule == 0) return;
    CStreamAccessList* list = GetAccessList();
    list->DeleteItem(rule);
    // Tested after the deletion, so removing the sole rule puts the default one in its place at
    // once.
    if (list->GetNumItems() == 0) list->AddDefaultPermission();
}

void CStreamAccessTable::DoEdit() {
    const SInt32 rule = GetFirstSelectedRule();
    if (rule == 0) return;
    CStreamAccessList* list = GetAccessList();
    StreamAccess access = list->NthAccess(rule);
    Str255 pattern;
    list->NthAddress(rule, pattern);
    if (!CStreamAccessDialog::ChooseAccess(&access, pattern)) return;
    // SetPermission takes all of a rule's fields, while the dialog edits just two. The others are
    // read from the list and handed back unchanged; leaving one out would lose it on each edit.
    Str255 name;
    list->NthUserName(rule, name);
    list->SetPermission(rule, access, pattern, list->NthRequiresAuth(rule), list->NthUserType(rule), name,
                        list->NthReadWrite(rule));
}

// ---------------------------------------------------------------------------
// Clipboard

void CStreamAccessTable::DoCopySelection() {
    XAssertText(gClipboard, "gClipboard");
    CStreamAccessList* list = GetAccessList();
    // The stream is made outside the try block, so the handler can rely on having one to dispose
    // of.
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, kCopyBlockSize);
    try {
        out->Printf("<accesslist>\r");
        // Bounded by both counts, so neither a rule without a row nor a row without a rule is
        // asked about. With nothing selected, the clipboard still receives the empty accesslist
        // element.
        for (SInt32 rule = 1; rule <= list->GetNumItems() && rule <= GetRowCount(); ++rule) {
            const LongPt cell = {rule - 1, 0};
            if (!IsSelected(&cell)) continue;
            const char* allow = list->NthAccess(rule) == kAllow ? "true" : "false";
            Str255 address, name;
            list->NthAddress(rule, address);
            // Escaped in place: the buffer now holds markup text and is no longer usable as a
            // pattern. The access list has its own string and is not affected.
            RXMLWriter::EncodeString(address);
            list->NthUserName(rule, name);
            // A rule without a name is written without its user type as well, so the type does not
            // survive a copy and paste in that case.
            if (name[0] == 0) {
                out->Printf("\t<access allow='%s' address='%#s'/>\r", allow, address);
                continue;
            }
            RXMLWriter::EncodeString(name);
            const StreamUserType type = list->NthUserType(rule);
            const char* kind = type == kUser ? "user" : type == kGroup ? "group" : "none";
            out->Printf("\t<access allow='%s' address='%#s' user='%#s' usertype='%s'/>\r", allow, address, name, kind);
        }
        out->Printf("</accesslist>\r");
        gClipboard->PutData(FourCC("TEXT"), out->GetStreamHandle(), TRUE);
    } catch (...) {
        out->Dispose();
        throw;
    }
    out->Dispose();
}

void CStreamAccessTable::DoPasteSelection() {
    if (!gClipboard || !gClipboard->DataExists(FourCC("TEXT"))) return;
    Handle text = nullptr;
    if (!gClipboard->GetData(FourCC("TEXT"), &text) || text == nullptr) return;
    // Stays NULL if New throws, which tells the handler below whether there is a list to dispose
    // of.
    CStreamAccessList* pasted = nullptr;
    Boolean whole = FALSE;
    try {
        pasted = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        // The text is read into a separate list, so neither an exception nor a refused document
        // can leave the shown rules half replaced.
        whole = pasted->LoadXML(text);
    } catch (...) {
        XDisposeHandle(text);
        if (pasted) pasted->Dispose();
        throw;
    }
    // The text handle belongs to this method once GetData has succeeded, and it is released on the
    // failing path too.
    XDisposeHandle(text);
    if (!whole) {
        // Text from another program that is no whole document would
        // replace the rules with whatever part of it read: refused.
        pasted->Dispose();
        UWindowSystem::Beep();
        return;
    }
    // The selection refers to the old rows, which are about to stand for other rules or vanish, so
    // it is dropped before the list changes.
    DeselectAll(TRUE);
    GetAccessList()->CopyAccessList(pasted);
    pasted->Dispose();
    // Brings the row count in line with the new rules: a list of 2 pasted over 6 rows removes rows
    // 2 to 5.
    SyncRows();
}

// ---------------------------------------------------------------------------
// Commands and the keyboard

void CStreamAccessTable::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case CApplication::cmdCopy: DoCopySelection(); break;
        case CApplication::cmdPaste: DoPasteSelection(); break;
        default: CArrayPane::DoCommand(theCommand); break;
    }
}

void CStreamAccessTable::UpdateMenus() {
    CArrayPane::UpdateMenus();
    if (!gBartender) return;
    gBartender->EnableCmd(CApplication::cmdCopy);
    // The test is for the presence of text, not its contents; whether it is an access list is
    // found out when it is pasted.
    if (gClipboard && gClipboard->DataExists(FourCC("TEXT"))) gBartender->EnableCmd(CApplication::cmdPaste);
}

Boolean CStreamAccessTable::BecomeGopher(Boolean becoming) {
    // The inherited method decides whether the keyboard changes hands. Its answer is returned
    // unchanged, and a refusal leaves the menu as it was.
    const Boolean accepted = CArrayPane::BecomeGopher(becoming);
    // In a modal window the Edit menu must be on for Copy and Paste to
    // reach the table. It is left on when the table lets the keyboard go:
    // the sheet's text fields copy and paste through it too.
    if (accepted && becoming && gBartender && itsWindow && itsWindow->IsModal()) gBartender->EnableMenu(kEditMenuID);
    return accepted;
}
