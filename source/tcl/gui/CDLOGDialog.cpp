// Building a dialog from its template and item list: the item-factory
// registry, the panes of each item kind, and the overloaded items.
#include "CDLOGDialog.h"

#include <cstring>
#include <map>
#include <vector>

#include "CButton.h"
#include "CCheckBox.h"
#include "CDesktop.h"
#include "CDialogText.h"
#include "CEditText.h"
#include "CIconPane.h"
#include "CIntegerText.h"
#include "CPanorama.h"
#include "CPicture.h"
#include "CRadioControl.h"
#include "CRadioGroupPane.h"
#include "SKHandleLock.h"
#include "UDialogResource.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"


namespace {

// The error of an icon the program does not have.
constexpr SInt32 kDLOGIconNotFound = -192;

// Built on first use rather than at start-up, so a RegisterItemKind call made while another unit's
// statics are initialised still finds a complete table. The values are pointers to virtual
// members: calling one on a derived dialog runs that class's override, with no new registration
// needed.
std::map<UInt8, CDLOGDialog::ItemAdder>& DLOGItemAdders() {
    static std::map<UInt8, CDLOGDialog::ItemAdder> adders = {
        {UDialogResource::kUserItem, &CDLOGDialog::AddDITLUserItem},
        {UDialogResource::kButtonItem, &CDLOGDialog::AddDITLPushBtn},
        {UDialogResource::kCheckBoxItem, &CDLOGDialog::AddDITLCheckBox},
        {UDialogResource::kRadioItem, &CDLOGDialog::AddDITLRadioBtn},
        {UDialogResource::kControlItem, &CDLOGDialog::AddDITLResControl},
        {UDialogResource::kStaticTextItem, &CDLOGDialog::AddDITLStatText},
        {UDialogResource::kEditTextItem, &CDLOGDialog::AddDITLEditText},
        {UDialogResource::kIconItem, &CDLOGDialog::AddDITLIcon},
        {UDialogResource::kPictureItem, &CDLOGDialog::AddDITLPicture},
    };
    return adders;
}

// Also built on first use, but empty: a name is known once RegisterNamedItem has been called for
// it.
std::map<std::string, CDLOGDialog::NamedItemMaker>& DLOGNamedItems() {
    static std::map<std::string, CDLOGDialog::NamedItemMaker> makers;
    return makers;
}

// Sets a text pane's text from a length-prefixed string.
void DLOGSetText(CAbstractText* text, const unsigned char* s) { text->SetTextPtr(s + 1, s[0]); }

// An overloaded item's text without its "@", length-prefixed.
std::vector<unsigned char> DLOGSpecOf(const UDialogItems::Item& item) {
    // The size is the text's own length: one byte for the new length plus the text less its "@".
    // For the item text "@!!12" (length 5) that is 5 bytes: a 4, then "!!12", copied from text + 2
    // to skip the old length and the "@". The text needs at least one character, or there is no
    // first byte to write; both callers ask IsOverloaded before coming here.
    std::vector<unsigned char> overloaded(size_t(item.text[0]), 0);
    overloaded[0] = UInt8(item.text[0] - 1);
    memcpy(overloaded.data() + 1, item.text + 2, overloaded[0]);
    return overloaded;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registries

void CDLOGDialog::RegisterItemKind(UInt8 kind, ItemAdder adder) { DLOGItemAdders()[kind] = adder; }

// Names are matched whole and with their case. A NULL maker may be registered to withdraw a name:
// lookups then answer as if it had never been there.
void CDLOGDialog::RegisterNamedItem(const std::string& name, NamedItemMaker maker) { DLOGNamedItems()[name] = maker; }

// Looks with find, not with the index operator, so that asking for an unknown name does not add an
// empty entry.
CDLOGDialog::NamedItemMaker CDLOGDialog::FindNamedItem(const std::string& name) {
    auto found = DLOGNamedItems().find(name);
    return found == DLOGNamedItems().end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------
// Building

void CDLOGDialog::SetTextParams(SInt16 statFont, SInt16 statSize, SInt16 editFont, SInt16 editSize) {
    // These are read at the moment a text item is made, so a change reaches later items and leaves
    // the existing panes alone. A size of 0 or less means that the pane keeps the size it came
    // with.
    itsStatTextFont = statFont;
    itsStatTextSize = statSize;
    itsEditTextFont = editFont;
    itsEditTextSize = editSize;
}

// The order matters: the template is read before there is a window, the panorama is made before
// the items that go into it, and the items come last.
void CDLOGDialog::IDLOGDialog(SInt16 dlogId, CDesktop* desktop, CDirector* director) {
    // Overwrites whatever was set before this call, the pen size below included. Other fonts must
    // be set after it, and then count for items added later.
    SetTextParams(0, 12, 0, 12);
    itsBorderPenSize = 1;
    // A template is outside input: one that does not hold together is as
    // good as missing.
    const UDialogResource::Dialog dlog = UDialogItems::ReadDialogTemplate(dlogId);
    INewDialog(&dlog.bounds, FALSE, dlog.procID, dlog.closeBox, SInt32(dlog.refCon), desktop, director);
    const Boolean document = dlog.procID == 0 || dlog.procID == 8;
    // Must come before AddDITLItems: FindEnclosingView starts its search at the panorama, and
    // without one the items would be placed straight in the dialog.
    MakePanorama(document, document, document);
    Str255 title;
    UDialogItems::DialogTitle(dlog, title);
    SetTitle(title);
    // With an offset of 0 the panes' ids are the items' own 1-based numbers.
    AddDITLItems(dlog.itemListID, 0);
}

// Works through the list in order, and each pane is in the view tree before the next item looks
// for its enclosure. A group must therefore stand before its contents in the list; an item listed
// ahead of its group ends up beside it.
void CDLOGDialog::AddDITLItems(SInt16 ditlId, SInt32 idOffset) {
    // Read whole first: a damaged list adds nothing at all.
    const std::vector<UDialogItems::Item> items = UDialogItems::ReadItemList(ditlId, idOffset);
    // Each item is a copy, since its rectangle is moved in place below.
    for (UDialogItems::Item item : items) {
        // The offset is zero except while AddDITLItemsInto fills a page.
        OffsetRect(&item.bounds, itsItemOffset.h, itsItemOffset.v);
        CView* enclosure = FindEnclosingView(&item.bounds);
        // The window coordinates serve as they are when the enclosure is a view but not a CPane;
        // for a pane they are turned into its frame's coordinates.
        LongPt at = {item.bounds.top, item.bounds.left};
        if (auto* pane = dynamic_cast<CPane*>(enclosure)) pane->WindToFrame(Point{item.bounds.top, item.bounds.left}, &at);
        const DialogItemPlace place = {item.Width(), item.Height(), at.h, at.v, enclosure};
        auto adder = DLOGItemAdders().find(item.kind);
        // A passed-over item does not shift the ids of those behind it, because the id comes with
        // the item and is not counted from the panes made.
        if (adder == DLOGItemAdders().end() || !adder->second) continue;
        CPane* pane = (this->*(adder->second))(place, item);
        if (!pane) continue;
        // Set after the adder has returned, so the item's id and click flag win over what the
        // adder or a registered maker chose.
        pane->SetID(item.paneID);
        pane->SetWantsClicks(item.wantsClicks);
        // What a disabled item holds must still be reached by clicks.
        if (enclosure != itsPanorama && enclosure != itsItemPage && pane->GetEnclosure() == enclosure)
            enclosure->SetWantsClicks(TRUE);
    }
}

// Reuses AddDITLItems for a page by changing the two fields it depends on: where the enclosure
// search starts and how far rectangles are moved.
void CDLOGDialog::AddDITLItemsInto(CPane* page, SInt16 ditlId, SInt32 idOffset) {
    // Restores the fields in its destructor, so they are put back when an item throws as well. It
    // saves the former values instead of clearing them, which lets one page be filled while
    // another is.
    struct PageScope {
        CDLOGDialog* dialog;
        CPane* page;
        Point offset;
        ~PageScope() {
            // Inside the destructor, page is the saved member, not the parameter of the enclosing
            // method.
            dialog->itsItemPage = page;
            dialog->itsItemOffset = offset;
        }
    } scope{this, itsItemPage, itsItemOffset};
    LongRect frame;
    page->GetFrame(&frame);
    Rect wind;
    page->FrameToWindR(&frame, &wind);
    itsItemPage = page;
    // For a page whose top-left is at v 50, h 20 in the window, an item at top 10, left 5 is
    // looked up and placed at 60, 25.
    itsItemOffset = Point{wind.top, wind.left};
    AddDITLItems(ditlId, idOffset);
}

// Walks down from the outermost candidate, one level at a time. A view must contain both corners
// of the rectangle, so an item that sticks out of a group stays in whatever holds the group. Where
// siblings overlap, the first that fits is taken and the others are not tried.
CView* CDLOGDialog::FindEnclosingView(const Rect* itemRect) {
    const Point topLeft = {itemRect->top, itemRect->left};
    const Point bottomRight = {itemRect->bottom, itemRect->right};
    CView* enclosure = itsItemPage ? static_cast<CView*>(itsItemPage)
                       : itsPanorama ? static_cast<CView*>(itsPanorama)
                                     : static_cast<CView*>(this);
    for (;;) {
        CView* inner = nullptr;
        for (CView* view : enclosure->GetSubviews())
            if (view->Contains(topLeft) && view->Contains(bottomRight)) {
                inner = view;
                break;
            }
        // No subview holds the whole rectangle, so the view reached so far is the innermost one.
        if (!inner) return enclosure;
        enclosure = inner;
    }
}

void CDLOGDialog::ParseCommand(const unsigned char* itemText, unsigned char* title, SInt32* command) {
    // title needs room for the length byte and the whole text, up to 256 bytes; the callers pass a
    // Str255. Parsing works on this copy and leaves the item's text as it was.
    memcpy(title, itemText, size_t(itemText[0]) + 1);
    *command = 0;
    if (gBartender) {
        gBartender->ParseItemString(title, command);
    } else {
        // Without a global bartender a local one does the parsing, so that titles go through the
        // same method in both cases.
        CBartender plain;
        plain.ParseItemString(title, command);
    }
}

// Shared by user items, missing icons and names without a maker. It puts the pane exactly where
// the item's real pane would go, so that later items inside the rectangle still find it as their
// enclosure.
CPane* CDLOGDialog::MakeFramedPane(const DialogItemPlace& place, SInt32 borderFlags, SInt16 penSize) {
    CPane* pane = New<CPane>(&CPane::IPane, place.enclosure, static_cast<CBureaucrat*>(this), place.width,
                             place.height, place.left, place.top, sizingSticky, sizingSticky);
    CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, borderFlags);
    border->SetPenSize(penSize, penSize);
    pane->SetBorder(border);
    return pane;
}

// ---------------------------------------------------------------------------
// Item kinds

CPane* CDLOGDialog::AddDITLPushBtn(const DialogItemPlace& place, const UDialogItems::Item& item) {
    Str255 title;
    SInt32 command = 0;
    // Parsed before the button is made, because the button is created with the parsed title, while
    // the command can be set only once it exists.
    ParseCommand(item.text, title, &command);
    CButton* button = New<CButton>([&](CButton* b) {
        b->INewButton(CControl::kPushButtonKind, place.width, place.height, place.left, place.top, title, TRUE,
                      place.enclosure, this);
    });
    button->SetClickCmd(command);
    return button;
}

CPane* CDLOGDialog::AddDITLCheckBox(const DialogItemPlace& place, const UDialogItems::Item& item) {
    Str255 title;
    SInt32 command = 0;
    ParseCommand(item.text, title, &command);
    CCheckBox* box = New<CCheckBox>([&](CCheckBox* b) {
        b->INewCheckBox(place.width, place.height, place.left, place.top, title, TRUE, place.enclosure, this);
    });
    box->SetClickCmd(command);
    return box;
}

CPane* CDLOGDialog::AddDITLRadioBtn(const DialogItemPlace& place, const UDialogItems::Item& item) {
    // The group has to come earlier in the item list, as a "@RadioGroupPane" item whose rectangle
    // holds this one; otherwise the enclosure is some other view, the cast gives NULL and the
    // assertion stops the building.
    auto* group = dynamic_cast<CRadioGroupPane*>(place.enclosure);
    XAssertText(group, "( enclosure) && INSTANCEOF( enclosure, CRadioGroupPane)");
    Str255 title;
    SInt32 command = 0;
    ParseCommand(item.text, title, &command);
    CRadioControl* radio = New<CRadioControl>([&](CRadioControl* r) {
        // The group is both enclosure and supervisor here, where the other items have the dialog
        // as their supervisor.
        r->INewRadioControl(place.width, place.height, place.left, place.top, title, TRUE, group, group);
    });
    radio->SetClickCmd(command);
    radio->SetID(item.paneID);
    return radio;
}

// Makes no pane, so AddDITLItems goes on to the next item; a derived dialog can override it to
// supply one.
CPane* CDLOGDialog::AddDITLResControl(const DialogItemPlace&, const UDialogItems::Item&) { return nullptr; }

CPane* CDLOGDialog::AddDITLStatText(const DialogItemPlace& place, const UDialogItems::Item& item) {
    // The vector is a temporary that lives until the call returns, so an override of
    // AddOverloadedItem must not keep the pointer.
    if (item.IsOverloaded()) return AddOverloadedItem(DLOGSpecOf(item).data(), place, item);
    CEditText* text = New<CEditText>([&](CEditText* t) {
        t->IEditText(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                     sizingSticky, -1);
    });
    // Static text uses the same pane class as editable text, with all three of these options off.
    text->Specify(FALSE, FALSE, FALSE);
    text->SetFontNumber(itsStatTextFont);
    if (itsStatTextSize > 0) text->SetFontSize(itsStatTextSize);
    DLOGSetText(text, item.text);
    return text;
}

CPane* CDLOGDialog::AddDITLEditText(const DialogItemPlace& place, const UDialogItems::Item& item) {
    // The same test as for static text: an overloaded item gives the same pane whichever of the
    // two kinds it is listed as.
    if (item.IsOverloaded()) return AddOverloadedItem(DLOGSpecOf(item).data(), place, item);
    CDialogText* text = New<CDialogText>([&](CDialogText* t) {
        t->IDialogText(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                       sizingSticky, -1);
    });
    text->SetFontNumber(itsEditTextFont);
    if (itsEditTextSize > 0) text->SetFontSize(itsEditTextSize);
    DLOGSetText(text, item.text);
    return text;
}

// An icon pane of the item's icon, in colour when there is a colour icon.
// An icon the program does not have shows as a frame where it goes, so the
// dialog still opens.
CPane* CDLOGDialog::AddDITLIcon(const DialogItemPlace& place, const UDialogItems::Item& item) {
    try {
        return New<CIconPane>([&](CIconPane* pane) {
            // IIconPane takes the place before the size, the reverse of the other initialisers
            // here.
            pane->IIconPane(place.enclosure, this, place.left, place.top, place.width, place.height, sizingSticky,
                            sizingSticky, item.resourceID, TRUE);
        });
    } catch (const XPlatform_Exception& e) {
        // Other errors go on to the caller; only the missing icon falls through to the frame
        // below.
        if (e.code != kDLOGIconNotFound) throw;
    }
    return MakeFramedPane(place, 15, itsBorderPenSize);
}

CPane* CDLOGDialog::AddDITLPicture(const DialogItemPlace& place, const UDialogItems::Item& item) {
    return New<CPicture>([&](CPicture* picture) {
        picture->IPicture(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                          sizingSticky);
        // A missing picture is not caught, so unlike a missing icon it ends the building of the
        // dialog.
        picture->UsePICT(item.resourceID);
    });
}

CPane* CDLOGDialog::AddDITLUserItem(const DialogItemPlace& place, const UDialogItems::Item&) {
    return MakeFramedPane(place, 15, itsBorderPenSize);
}

// ---------------------------------------------------------------------------
// Overloaded items

CPane* CDLOGDialog::AddOverloadedItem(const unsigned char* overloaded, const DialogItemPlace& place,
                                      const UDialogItems::Item&) {
    // The item itself is not needed for the base forms; it is passed for overrides, which can
    // handle their own forms first and leave the rest to this one.
    return AddBaseOverloaded(UDialogItems::ParseBaseOverloaded(overloaded), place);
}

CPane* CDLOGDialog::AddBaseOverloaded(const UDialogItems::Overloaded& overloaded, const DialogItemPlace& place) {
    switch (overloaded.kind) {
        case UDialogItems::kClassPane: {
            CPane* made = nullptr;
            UDialogItems::WithPlacedTemplate(overloaded.templateType, overloaded.templateID, place.width, place.height,
                                             SInt16(place.left), SInt16(place.top), [&] {
                                                 CPane* pane = UDialogItems::NewPaneByName(overloaded.className);
                                                 // The pane is a bare pointer until it is handed
                                                 // back, so a failed initialiser has to be cleaned up
                                                 // here. The IsCObject test comes first because the
                                                 // failure may already have disposed of it.
                                                 try {
                                                     pane->IViewRes(overloaded.templateType, overloaded.templateID,
                                                                    place.enclosure, this);
                                                 } catch (...) {
                                                     if (CObject::IsCObject(pane)) pane->Dispose();
                                                     throw;
                                                 }
                                                 // Set after the initialiser has succeeded, so the
                                                 // caller never receives a half-made pane.
                                                 made = pane;
                                             });
            return made;
        }
        case UDialogItems::kIntegerField: {
            CIntegerText* field = New<CIntegerText>([&](CIntegerText* t) {
                t->IIntegerText(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                                sizingSticky, -1);
            });
            field->SetFontNumber(itsEditTextFont);
            if (itsEditTextSize > 0) field->SetFontSize(itsEditTextSize);
            // For "@#1#99" the range is 1 to 99. The item's text was the specification, so the
            // field gets no text from it; the same goes for the text field below.
            field->SpecifyRange(overloaded.min, overloaded.max);
            return field;
        }
        case UDialogItems::kTextField: {
            CDialogText* field = New<CDialogText>([&](CDialogText* t) {
                t->IDialogText(place.enclosure, this, place.width, place.height, place.left, place.top, sizingSticky,
                               sizingSticky, -1);
            });
            field->SetFontNumber(itsEditTextFont);
            if (itsEditTextSize > 0) field->SetFontSize(itsEditTextSize);
            field->SetConstraints(overloaded.required, overloaded.maxLength);
            return field;
        }
        case UDialogItems::kNamedPane:
            // Tested before the registered makers, so a maker registered under this name is not
            // reached from here.
            if (overloaded.name == "RadioGroupPane") {
                CRadioGroupPane* group = New<CRadioGroupPane>([&](CRadioGroupPane* g) {
                    g->IRadioGroupPane(place.enclosure, this, place.width, place.height, place.left, place.top,
                                       sizingSticky, sizingSticky);
                });
                CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, SInt32(15));
                border->SetPenSize(itsBorderPenSize, itsBorderPenSize);
                group->SetBorder(border);
                return group;
            }
            return AddNamedByMaker(overloaded, place);
        case UDialogItems::kNoPane:
        default:
            return nullptr;
    }
}

CPane* CDLOGDialog::AddNamedByMaker(const UDialogItems::Overloaded& overloaded, const DialogItemPlace& place) {
    // The maker's answer is passed on as it is: a maker that returns NULL adds nothing, and the
    // framed pane stands in only when there is no maker.
    if (NamedItemMaker maker = FindNamedItem(overloaded.name)) return maker(this, place, overloaded);
    return MakeFramedPane(place, 15, itsBorderPenSize);
}

// ---------------------------------------------------------------------------
// The director

void CDLOGDirector::IDLOGDirector(SInt16 dlogId, CDirectorOwner* owner) {
    // The director is initialised first, since the dialog receives it as its supervisor.
    IDialogDirector(owner);
    itsWindow = New<CDLOGDialog>(&CDLOGDialog::IDLOGDialog, dlogId, gDesktop, static_cast<CDirector*>(this));
    // Centring needs the finished window's size, so it comes last. Without a decorator the dialog
    // stays where its template put it.
    if (gDecorator) gDecorator->CenterWindow(itsWindow, kTopWindowScreen);
}
