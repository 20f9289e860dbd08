// Plain dialog windows: made from a dialog template as a dialog made from
// arguments, their items from the item list, run modally.
#include "CPlainDialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "CApplication.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CEditText.h"
#include "CRadioControl.h"
#include "CStaticText.h"
#include "CSwitchboard.h"
#include "LongRect.h"
#include "RCursor.h"
#include "UCarbon.h"
#include "UDialogItems.h"
#include "UDialogResource.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "USystem7.h"
#include "XCanvasWindow.h"
#include "XControls.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "SKHandleLock.h"
#include "XPlatform.h"
#include "XTextEngine.h"

namespace {

// How long a key's item shows pressed.
constexpr UInt32 kPlainDialogPressTicks = 8;

// A text item: its text wrapped as the alerts measure it (so the height
// the alert window gave it holds every line), from its top-left corner.
class CPlainDialogText : public CStaticText {
public:
    // The text is wrapped again at each draw with the same breaker and font measures the alerts
    // use for sizing, so the lines found here match the height reserved for them.
    void Draw(Rect*) override {
        XGraphics* g = GetPort();
        if (!g) return;
        Rect box;
        FrameToQDR(&itsFrame, &box);
        g->EraseRect(&box);
        // One pixel is kept free on both sides, so the wrapping width is the box width less 2. A
        // box of 2 pixels or less is erased and then left, before a zero or negative width can
        // reach the line breaker.
        if (box.right - box.left <= 2) return;
        Str255 text;
        // A Pascal string holds at most 255 characters in its length byte, so longer text is cut
        // there instead of wrapping the length round.
        text[0] = UInt8(std::min<SInt32>(GetLength(), 255));
        if (text[0] > 0) memcpy(text + 1, *itsText, text[0]);
        const XTextFontMeasures& m = *CEditText::GetTextMetrics()->Measure(itsFont, itsSize, itsFace);
        std::vector<UStandardAlert::WrappedLine> lines;
        UStandardAlert::BreakTextWrapped(text, SInt16(box.right - box.left - 2), m, &lines);
        // The port's kerning setting is saved here and put back after the last line, so other
        // drawing in the same port isn't affected.
        const Boolean kerning = g->GetTextKerning();
        g->FontFamily(itsFont);
        g->FontSize(itsSize);
        g->FontStyle(itsFace);
        // Drawn as measured: each character its own width.
        g->TextKerning(FALSE);
        // Baselines start one ascent below the top and go down by ascent, descent and leading.
        // With a top of 20 and measures 12, 3 and 1, the first line sits at 32 and the second at
        // 48.
        SInt16 baseline = SInt16(box.top + m.ascent);
        for (const UStandardAlert::WrappedLine& line : lines) {
            g->MoveTo(SInt16(box.left + 1), baseline);
            g->DrawText(reinterpret_cast<const char*>(text), SInt16(line.start), SInt16(line.end - line.start));
            baseline = SInt16(baseline + m.ascent + m.descent + m.leading);
        }
        g->TextKerning(kerning);
    }

protected:
    ~CPlainDialogText() override = default;
};

// An alert icon item.
class CPlainDialogIcon : public CPane {
public:
    SInt16 itsIconID = 0;
    void Draw(Rect*) override {
        XGraphics* g = GetPort();
        if (!g) return;
        Rect box;
        FrameToQDR(&itsFrame, &box);
        DrawThemeAlertIcon(g, box, itsIconID);
    }

protected:
    ~CPlainDialogIcon() override = default;
};

// Every other item: a pane its owner draws in.
class CPlainDialogUserItem : public CPane {
protected:
    ~CPlainDialogUserItem() override = default;
};

}  // namespace

// ---------------------------------------------------------------------------
// Making it

void CPlainDialog::IPlainDialog(SInt16 dlogID, const unsigned char* const texts[4]) {
    SInt16 itemListID = 0;
    // Zero for width and height keeps the size stored in the template. The item list's number
    // comes back from the same read, so the window has to be made before its items.
    MakeWindow(dlogID, 0, 0, &itemListID);
    AddItems(itemListID, texts);
}

// The template's item list number is read but not used here, so the window starts empty until the
// Add calls.
void CPlainDialog::IPlainDialogSized(SInt16 dlogID, SInt16 width, SInt16 height) {
    SInt16 itemListID = 0;
    MakeWindow(dlogID, width, height, &itemListID);
}

void CPlainDialog::MakeWindow(SInt16 dlogID, SInt16 width, SInt16 height, SInt16* itemListID) {
    UDialogResource::Dialog d = UDialogItems::ReadDialogTemplate(dlogID);
    *itemListID = d.itemListID;
    // A positive size replaces the template's while its top-left corner stays: left 40 with width
    // 300 gives right 340. Width and height are tested separately, so one can be given without the
    // other.
    if (width > 0) d.bounds.right = SInt16(d.bounds.left + width);
    if (height > 0) d.bounds.bottom = SInt16(d.bounds.top + height);

    INewDialog(&d.bounds, FALSE, d.procID, d.closeBox, SInt32(d.refCon), gDesktop, nullptr);
    Str255 title;
    UDialogItems::DialogTitle(d, title);
    SetTitle(title);
    SetModal(TRUE);
}

void CPlainDialog::AddItems(SInt16 itemListID, const unsigned char* const texts[4]) {
    static const unsigned char kNoText[1] = {0};
    // Stands in for a null texts argument, so the substitution gets four valid, empty Pascal
    // strings.
    const unsigned char* const none[4] = {kNoText, kNoText, kNoText, kNoText};
    for (const UDialogItems::Item& item : UDialogItems::ReadItemList(itemListID, 0)) {
        const SInt16 number = SInt16(item.paneID);
        CPane* pane = nullptr;
        // Cases that make no pane leave it null, and the fallback after the switch then gives the
        // item a plain user pane under its number.
        switch (item.kind) {
            case UDialogResource::kButtonItem:
                pane = AddButton(number, item.bounds, item.text);
                break;
            case UDialogResource::kCheckBoxItem:
            case UDialogResource::kRadioItem: {
                CButton* button;
                if (item.kind == UDialogResource::kCheckBoxItem)
                    button = New<CCheckBox>([&](CCheckBox* b) {
                        b->INewCheckBox(item.Width(), item.Height(), item.bounds.left, item.bounds.top, item.text,
                                        TRUE, this, this);
                    });
                else
                    button = New<CRadioControl>([&](CRadioControl* b) {
                        b->INewRadioControl(item.Width(), item.Height(), item.bounds.left, item.bounds.top,
                                            item.text, TRUE, this, this);
                    });
                button->SetClickCmd(kItemCommandBase + number);
                pane = button;
                break;
            }
            case UDialogResource::kStaticTextItem:
                // An overloaded text item isn't shown as text; leaving the case with no pane sends
                // it to the fallback.
                if (item.IsOverloaded()) break;
                {
                    Str255 text;
                    // The parameters are replaced before the pane gets its text, so wrapping works
                    // on the expanded string and not on the ^0 markers.
                    UStandardAlert::ConvertParamString(item.text, text, texts ? texts : none);
                    pane = AddText(number, item.bounds, text, 0, 12);
                }
                break;
            case UDialogResource::kIconItem:
                pane = AddIcon(number, item.bounds, item.resourceID);
                break;
            default:
                break;
        }
        if (!pane) {
            pane = New<CPlainDialogUserItem>([&](CPlainDialogUserItem* p) {
                p->IPane(this, this, item.Width(), item.Height(), item.bounds.left, item.bounds.top, sizingSticky,
                         sizingSticky);
            });
            pane->SetID(number);
        }
        // Done last so that the item list decides: it replaces the FALSE that AddText and AddIcon
        // have already set.
        pane->SetWantsClicks(item.wantsClicks);
    }
}

CButton* CPlainDialog::AddButton(SInt16 item, const Rect& bounds, const unsigned char* title) {
    CButton* button = New<CButton>([&](CButton* b) {
        b->INewButton(CControl::kPushButtonKind, SInt16(bounds.right - bounds.left), SInt16(bounds.bottom - bounds.top),
                      bounds.left, bounds.top, title, TRUE, this, this);
    });
    // The ID lets GetItem find the button, and the click command carries the same number back to
    // DoCommand. Item 3 has ID 3 and command 0x7D000003, so the two must be set from the same
    // value.
    button->SetID(item);
    button->SetClickCmd(kItemCommandBase + item);
    return button;
}

CPane* CPlainDialog::AddText(SInt16 item, const Rect& bounds, const unsigned char* text, SInt16 font, SInt16 size) {
    auto* pane = New<CPlainDialogText>([&](CPlainDialogText* p) {
        p->IEditText(this, this, SInt16(bounds.right - bounds.left), SInt16(bounds.bottom - bounds.top), bounds.left,
                     bounds.top, sizingSticky, sizingSticky, -1);
    });
    pane->SetID(item);
    pane->SetFontNumber(font);
    pane->SetFontSize(size);
    pane->SetTextString(text);
    pane->SetWantsClicks(FALSE);
    return pane;
}

CPane* CPlainDialog::AddIcon(SInt16 item, const Rect& bounds, SInt16 iconID) {
    auto* pane = New<CPlainDialogIcon>([&](CPlainDialogIcon* p) {
        p->IPane(this, this, SInt16(bounds.right - bounds.left), SInt16(bounds.bottom - bounds.top), bounds.left,
                 bounds.top, sizingSticky, sizingSticky);
    });
    pane->itsIconID = iconID;
    pane->SetID(item);
    pane->SetWantsClicks(FALSE);
    return pane;
}

void CPlainDialog::Dispose() {
    // Destroys the stored function and whatever it captured before the window itself is taken
    // down.
    itsCloses = nullptr;
    CDialog::Dispose();
}

// ---------------------------------------------------------------------------
// Items

CPane* CPlainDialog::GetItem(SInt16 item) { return item > 0 ? FindViewByID(item) : nullptr; }

void CPlainDialog::SetDefaultItem(SInt16 item) {
    // The number is kept even when the item is missing or isn't a CButton; the default button is
    // then set to null. DoKeyDown looks the item up again before it acts on it.
    itsDefaultItem = item;
    SetDefaultButton(dynamic_cast<CButton*>(GetItem(item)));
}

void CPlainDialog::SetCancelItem(SInt16 item) { itsCancelItem = item; }

void CPlainDialog::SetItemActive(SInt16 item, Boolean active) {
    CPane* pane = GetItem(item);
    if (!pane) return;
    // DoKeyDown tests this state too, so a deactivated default or cancel button also stops its
    // key.
    if (active)
        pane->Activate();
    else
        pane->Deactivate();
}

// ---------------------------------------------------------------------------
// Running it

void CPlainDialog::ShowPlaced() {
    // Positioned before Select, so the window comes up in its final place. Update then draws it
    // without waiting for an event, and the flush moves the buffered drawing to the screen.
    if (gDecorator) gDecorator->PositionDialog(static_cast<XCanvasWindow*>(GetWindowPtr()));
    Select();
    Update();
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
}

SInt16 CPlainDialog::RunModal(const std::function<Boolean(SInt16)>& closes, const std::function<void()>& eachEvent) {
    if (!IsVisible()) ShowPlaced();
    // Kept as a copy because HitItem calls it from inside the loop, whenever an item is hit.
    itsCloses = closes;
    itsItemHit = 0;
    RCursor::SetArrowCursor();
    // Every key comes here while it runs, and nothing behind it acts on
    // a menu: the menus are off and come back as they were.
    SKGopher keys(this);
    // Its destructor restores the menu bar state however RunModal is left, including by an
    // exception thrown from the loop.
    struct MenusOff {
        UInt32 before = 0;
        MenusOff() {
            if (gBartender) before = gBartender->SetMenuBarState(0);
        }
        ~MenusOff() {
            if (gBartender) gBartender->SetMenuBarState(before);
        }
    } menus;
    // The loop is given the address of itsDone, which HitItem sets; that is how a click or key
    // handled inside the loop ends it.
    gSwitchboard->ModalEventLoop(&itsDone, eachEvent);
    return itsItemHit;
}

void CPlainDialog::HitItem(SInt16 item) {
    // A refused item changes nothing and the loop goes on. If closes accepts just item 1, hitting
    // 3 is ignored, while hitting 1 records 1 and ends the loop.
    if (itsCloses && !itsCloses(item)) return;
    itsItemHit = item;
    itsDone = 1;
}

void CPlainDialog::PressItem(SInt16 item, SInt16 part) {
    auto* control = dynamic_cast<CControl*>(GetItem(item));
    if (!control) return;
    control->Prepare();
    control->SetHilite(UInt8(part));
    Update();
    // Without this flush the pressed look could stay in the port's buffer during the delay, which
    // handles no events. Eight ticks are about 0.13 seconds.
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
    XDelay(kPlainDialogPressTicks);
    control->SetHilite(0);
    Update();
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
}

void CPlainDialog::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    SInt16 item = 0;
    if (theChar == 13 || theChar == 3)
        item = itsDefaultItem;
    else if (keyCode == kVKEscape || theChar == '.' || (macEvent && USystem7::IsCancelEvent(macEvent)))
        item = itsCancelItem;
    // A key that matched nothing, or an item number left at 0, gives a null control here and is
    // dropped.
    auto* control = dynamic_cast<CControl*>(GetItem(item));
    if (!control || !control->IsActive()) return;
    PressItem(item, CControl::kButtonPart);
    HitItem(item);
}

void CPlainDialog::DoCommand(SInt32 theCommand) {
    const SInt32 item = theCommand - kItemCommandBase;
    // The range is tested before the cast, so a large number can't wrap into a valid item. Command
    // 0x7D000005 gives item 5; an ordinary command such as 100 gives a negative number and goes no
    // further, not even to a supervisor.
    if (item > 0 && item <= 0x7FFF && GetItem(SInt16(item))) HitItem(SInt16(item));
}
