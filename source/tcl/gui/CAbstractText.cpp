/*
 * Turns keys and menu commands into tasks on the text, which a derived class stores and measures.
 * DoKeyDown collects typing in one task, while DoCommand makes a new task for each edit or style
 * command; either way the task is announced to the supervisor before it acts. The typing and last
 * task pointers are shared by these paths and must be cleared through ForgetTask when a task goes
 * away. UpdateMenus mirrors the same permissions and selection in the menus, and the last methods
 * fit the scroll position and frame to the lines.
 */
#include "CAbstractText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CClipboard.h"
#include "CScrollPane.h"
#include "CTextEditTask.h"
#include "CTextStyleTask.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

SInt16 CAbstractText::cFirstTaskIndex = 0;

namespace {

enum : UInt8 {
    kAbstractTextHomeKey = 0x73,
    kAbstractTextPageUpKey = 0x74,
    kAbstractTextEndKey = 0x77,
    kAbstractTextPageDownKey = 0x79,
    kAbstractTextLeftArrowKey = 0x7B,
    kAbstractTextUpArrowKey = 0x7E
};
constexpr char kAbstractTextEnterChar = 3;
constexpr ResType kAbstractTextScrapText = FourCC("TEXT");

// Item 3 of the Font menu (10) becomes -(10 * 65536 + 3) = -655363. MenuOfCommand takes the menu
// back out of the upper 16 bits.
SInt32 MenuItemCommand(SInt16 menuID, SInt16 item) { return -(SInt32(menuID) * 65536 + item); }

// The menu of a command without a number of its own; 0 for any other.
SInt16 MenuOfCommand(SInt32 cmd) {
    if (cmd >= 0) return 0;
    // Negated as unsigned, because negating the lowest SInt32 as signed would overflow. For
    // -655363 this gives 655363 >> 16 = 10.
    return SInt16((UInt32(0) - UInt32(cmd)) >> 16);
}

}  // namespace

// ---------------------------------------------------------------- making

void CAbstractText::IAbstractText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                  SInt32 hEncl, SInt32 vEncl, SizingOption hSizing, SizingOption vSizing,
                                  SInt16 aLineWidth) {
    // Assigns the whole flag word, so it has to come before anything that adds flags.
    InitTextFields(aLineWidth);
    IPanorama(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    // A text may be far taller than 16-bit coordinates reach.
    UseLongCoordinates(TRUE);
    wantsClicks = TRUE;
    canBeGopher = TRUE;
}

void CAbstractText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    viewData.Require(kTextTemplateLength);
    // The defaults go in first; the template's options are then added to the flags, and Specify
    // finally replaces the editable and stylable defaults.
    InitTextFields(viewData.GetShort(38));
    const SInt16 options = viewData.GetShort(40);
    if (options & kTemplateWholeLines) textFlags |= kWholeLines;
    if (options & kTemplateHorizontalScroll) textFlags |= kHorizontalScroll;
    CPanorama::IViewTemp(enclosure, supervisor, viewData);
    UseLongCoordinates(TRUE);
    // Has to follow the panorama's part, which reads wantsClicks from the template; passing it
    // back in lets Specify drop editable and stylable when the text is not selectable.
    Specify(viewData.GetBoolean(42), wantsClicks, viewData.GetBoolean(44));
}

void CAbstractText::InitTextFields(SInt16 aLineWidth) {
    lineWidth = aLineWidth;
    textFlags = kFixedLineHeights | kEditable | kStylable;
    // -32768 marks an empty cache, so the first font or size met by UpdateMenus is looked up in
    // its menu.
    cachedFont = SInt16(0x8000);
    cachedFontCmd = 0;
    cachedSize = SInt16(0x8000);
    cachedSizeCmd = 0;
    itsTypingTask = nullptr;
    itsLastTask = nullptr;
}

void CAbstractText::Dispose() {
    // Whoever holds the last task keeps it; it must not reach this pane.
    if (auto* edit = dynamic_cast<CTextEditTask*>(itsLastTask)) edit->ForgetPane();
    if (auto* style = dynamic_cast<CTextStyleTask*>(itsLastTask)) style->ForgetPane();
    // The typing task is often the last task as well; the comparison keeps it from being told
    // twice.
    if (itsTypingTask && itsTypingTask != itsLastTask) itsTypingTask->ForgetPane();
    itsLastTask = nullptr;
    itsTypingTask = nullptr;
    CPanorama::Dispose();
}

// Each pointer is cleared only if it still names this task, so the late disposal of an older task
// leaves a newer one in place.
void CAbstractText::ForgetTask(CTask* task) {
    if (itsLastTask == task) itsLastTask = nullptr;
    if (itsTypingTask == task) itsTypingTask = nullptr;
}

// ---------------------------------------------------------------- editable, selectable, stylable

void CAbstractText::Specify(Boolean editable, Boolean selectable, Boolean stylable) {
    wantsClicks = selectable;
    canBeGopher = selectable;
    // Only these two bits are rebuilt; line height, whole line and scrolling flags survive.
    // Specify(TRUE, FALSE, TRUE) leaves both off, and GetSpecification then reports FALSE for all
    // three, not the values passed in.
    textFlags &= ~(kEditable | kStylable);
    if (selectable && editable) textFlags |= kEditable;
    if (selectable && stylable) textFlags |= kStylable;
}

void CAbstractText::GetSpecification(Boolean* editable, Boolean* selectable, Boolean* stylable) {
    *editable = IsEditable();
    *selectable = wantsClicks;
    *stylable = IsStylable();
}

void CAbstractText::SetHorizontalScroll(Boolean on) {
    if (on)
        textFlags |= kHorizontalScroll;
    else
        textFlags &= ~kHorizontalScroll;
}

// ---------------------------------------------------------------- text

void CAbstractText::SetTextString(const unsigned char* text) { SetTextPtr(text + 1, text[0]); }

void CAbstractText::SetTextHandle(Handle text) {
    XAssertText(text, "textHandle");
    // The text is passed on as a raw pointer, so the block must not move during the call. The
    // earlier state is put back on both the normal and the exception path, rather than a plain
    // unlock, so that a lock the caller already held stays.
    XHandleState state = XLockHandle(text);
    try {
        SetTextPtr(*text, XGetHandleSize(text));
    } catch (...) {
        XRestoreHandle(text, state);
        throw;
    }
    XRestoreHandle(text, state);
}

Handle CAbstractText::CopyTextRange(SInt32, SInt32) { return nullptr; }

void CAbstractText::InsertTextHandle(Handle text, Boolean redraw) {
    XAssertText(text, "textHandle");
    XHandleState state = XLockHandle(text);
    try {
        InsertTextPtr(*text, XGetHandleSize(text), redraw);
    } catch (...) {
        XRestoreHandle(text, state);
        throw;
    }
    XRestoreHandle(text, state);
}

std::string CAbstractText::GetInspectedText() {
    Handle text = GetTextHandle();
    if (!text) return std::string();
    // Built with an explicit length, so zero bytes in the text do not cut it short.
    return std::string(*text, size_t(XGetHandleSize(text)));
}

template <class F>
void CAbstractText::WithFontPort(F&& use) {
    // Prefers the pane's own port, then the global one. The scratch port below lives only until
    // use returns, so use must not keep the pointer.
    if (XGraphics* g = GetPort() ? GetPort() : gXGraphics) {
        use(g);
        return;
    }
    // The names of the fonts are the port's; any port knows them.
    XGraphics scratch(1, 1);
    use(&scratch);
}

void CAbstractText::SetFontName(const unsigned char* name) {
    SInt16 font = 0;
    Boolean found = FALSE;
    WithFontPort([&](XGraphics* g) {
        // The port answers its first family for a name it lacks: found
        // only when the number names it back.
        font = g->GetFontNumber(name);
        Str255 back;
        g->GetFontName(font, back);
        // The comparison is byte for byte after the lengths match, so a name that differs from the
        // port's spelling only in case counts as not found and the font stays as it was.
        found = back[0] == name[0] && memcmp(back + 1, name + 1, name[0]) == 0;
    });
    if (found) SetFontNumber(font);
}

// ---------------------------------------------------------------- selection

void CAbstractText::SelectAll(Boolean redraw) { SetSelection(0, GetLength(), redraw); }

void CAbstractText::SelectionChanged() {
    BroadcastChange(kTextSelectionChanged, nullptr);
    // The pointer is read after the broadcast, so a dependent that ended the run in the meantime
    // is respected. It is not cleared here: DoKeyDown asks CanStillType at the next key.
    if (itsTypingTask) itsTypingTask->SelectionChanged();
}

// ---------------------------------------------------------------- tasks

CTextEditTask* CAbstractText::MakeEditTask(SInt32 cmd) {
    return New<CTextEditTask>(&CTextEditTask::ITextEditTask, this, cmd, cFirstTaskIndex);
}

CTask* CAbstractText::MakeStyleTask(SInt32 cmd) {
    // Style tasks take the indexes from five after the edit tasks' first: 20 gives 25. Zero or
    // less means no numbering, and adding 5 to it would give a false index.
    SInt16 index = cFirstTaskIndex <= 0 ? 0 : SInt16(cFirstTaskIndex + 5);
    return New<CTextStyleTask>(&CTextStyleTask::ITextStyleTask, this, cmd, index);
}

// Drops only the typing pointer, so the next typed key starts a new task. itsLastTask stays, which
// lets Dispose still reach the task.
void CAbstractText::EndTypingRun() { itsTypingTask = nullptr; }

Boolean CAbstractText::IsStyleCommand(SInt32 cmd) {
    if (cmd >= cmdPlain && cmd <= cmdExtend) return TRUE;
    if (cmd >= cmdAlignRight && cmd <= cmdAlignCenter) return TRUE;
    if (cmd >= cmdSingleSpace && cmd <= cmdDoubleSpace) return TRUE;
    // Font and size choices are recognised by menu alone, whatever the item: -720900 is -(11 *
    // 65536 + 4), so it belongs to the Size menu.
    SInt16 menu = MenuOfCommand(cmd);
    return menu == kFontMenuID || menu == kSizeMenuID;
}

// ---------------------------------------------------------------- keys

void CAbstractText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // Command keys and Enter are not text and go to the inherited handling. The event may be null,
    // in which case no modifiers are assumed.
    if ((macEvent && (macEvent->modifiers & cmdKey)) || theChar == kAbstractTextEnterChar) {
        CPanorama::DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    switch (keyCode) {
        case kAbstractTextHomeKey:
        case kAbstractTextPageUpKey:
        case kAbstractTextPageDownKey:
            CPanorama::DoKeyDown(theChar, keyCode, macEvent);
            return;
        case kAbstractTextEndKey:
            if (itsScrollPane) {
                SInt32 h, v;
                GetExtent(&h, &v);
                // The last screenful: an extent of 50 with a span of 20 scrolls to 30, and a text
                // shorter than the pane to 0. The horizontal position returns to 0 as well.
                LongPt end = {std::max<SInt32>(0, v - itsScrollPane->GetVSpan()), 0};
                ScrollTo(&end, TRUE);
                itsScrollPane->Calibrate();
            }
            return;
        default:
            break;
    }
    // Tested after the scrolling keys, so a read-only pane can still be scrolled with them, while
    // arrows and typing are ignored.
    if (!IsEditable()) return;
    // The range also takes in the two arrow codes between, 0x7C and 0x7D. Arrows go straight to
    // TypeChar without making a task; SelectionChanged then informs a typing task that is still
    // open.
    if (keyCode >= kAbstractTextLeftArrowKey && keyCode <= kAbstractTextUpArrowKey) {
        TypeChar(theChar, macEvent ? SInt16(macEvent->modifiers) : 0);
        SelectionChanged();
        return;
    }
    // A run that can take no more keys is closed first. Both pointers are cleared so that the step
    // below makes a new task for this key.
    if (itsTypingTask && !itsTypingTask->CanStillType()) {
        itsSupervisor->Notify(nullptr);
        itsLastTask = nullptr;
        itsTypingTask = nullptr;
    }
    if (!itsTypingTask) {
        CTextEditTask* task = MakeEditTask(0);
        // Set before Notify, so that if the supervisor disposes of the previous task during that
        // call, ForgetTask finds no match and the new pointer stays.
        itsLastTask = task;
        itsSupervisor->Notify(task);
        itsTypingTask = task;
    }
    itsTypingTask->DoTyping(theChar, keyCode, macEvent);
}

void CAbstractText::DoAutoKey(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // A held command key combination acts once, on the first key-down; other keys repeat as if
    // pressed again.
    if (macEvent && (macEvent->modifiers & cmdKey)) return;
    DoKeyDown(theChar, keyCode, macEvent);
}

// ---------------------------------------------------------------- commands

void CAbstractText::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdCut:
        case cmdPaste:
        case cmdClear:
            // Only the commands that change text are stopped here. Copy enters below this test and
            // so works on a read-only pane that is selectable.
            if (!IsEditable()) {
                SysBeep(3);
                return;
            }
            [[fallthrough]];
        case cmdCopy: {
            XAssertText(wantsClicks == TRUE, "wantsClicks == TRUE");
            // Closes the run before the command, so typing after a cut or paste goes into a task
            // of its own and is undone separately.
            EndTypingRun();
            CTextEditTask* task = MakeEditTask(theCommand);
            itsLastTask = task;
            itsSupervisor->NotifyClean(task);
            try {
                task->Do();
            } catch (...) {
                // Nothing changed (the limit and memory are checked first):
                // no undo of it is offered.
                itsSupervisor->NotifyClean(nullptr);
                throw;
            }
            return;
        }
        case cmdSelectAll:
            Prepare();
            SelectAll(TRUE);
            SelectionChanged();
            return;
        default:
            break;
    }
    if (IsStyleCommand(theCommand)) {
        if (!IsStylable()) return;
        EndTypingRun();
        CTask* task = MakeStyleTask(theCommand);
        itsLastTask = task;
        itsSupervisor->Notify(task);
        task->Do();
        return;
    }
    CPanorama::DoCommand(theCommand);
}

void CAbstractText::UpdateMenus() {
    CPanorama::UpdateMenus();
    if (!gBartender) return;
    if (wantsClicks) gBartender->EnableCmd(cmdSelectAll);
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    // Copy needs only a selection; Cut and Clear also need an editable pane. Paste, further down,
    // does not depend on the selection, since it can insert at a caret.
    if (start != end) {
        gBartender->EnableCmd(cmdCopy);
        if (IsEditable()) {
            gBartender->EnableCmd(cmdCut);
            gBartender->EnableCmd(cmdClear);
        }
    }
    if (IsEditable() && gClipboard && gClipboard->DataExists(kAbstractTextScrapText)) gBartender->EnableCmd(cmdPaste);
    if (!IsStylable()) return;

    // The style commands this pane takes, so that they can be chosen.
    for (SInt32 cmd = cmdPlain; cmd <= cmdExtend; ++cmd) gBartender->EnableCmd(cmd);
    for (SInt32 cmd = cmdAlignRight; cmd <= cmdAlignCenter; ++cmd) gBartender->EnableCmd(cmd);
    for (SInt32 cmd = cmdSingleSpace; cmd <= cmdDoubleSpace; ++cmd) gBartender->EnableCmd(cmd);
    for (SInt16 menu : {SInt16(kFontMenuID), SInt16(kSizeMenuID)}) {
        SInt16 count = gBartender->CountMenuItems(menu);
        for (SInt16 item = 1; item <= count; ++item) gBartender->EnableCmd(MenuItemCommand(menu, item));
    }

    // The mode goes in as the attributes asked for and comes back with those uniform over the
    // selection. Text in two fonts loses the font bit, so no font is checked.
    SInt16 mode = XTextEngine::kModeFont | XTextEngine::kModeFace | XTextEngine::kModeSize;
    XTextStyle style;
    GetTextStyle(&mode, &style);
    if (mode & XTextEngine::kModeFont) {
        // The name is looked up only when the font differs from the last one. The cached command
        // belongs to cachedFont and must change with it; 0 records that the menu has no such item,
        // so a failed search is not repeated either.
        if (style.font != cachedFont) {
            cachedFont = style.font;
            cachedFontCmd = 0;
            Str255 name;
            WithFontPort([&](XGraphics* g) { g->GetFontName(style.font, name); });
            SInt16 item = gBartender->FindItemText(kFontMenuID, name);
            if (item) cachedFontCmd = MenuItemCommand(kFontMenuID, item);
        }
        if (cachedFontCmd) gBartender->CheckMarkCmd(cachedFontCmd, TRUE);
    }
    if (mode & XTextEngine::kModeSize) {
        // Size 0 is shown as 12, and the cache holds the value after this replacement.
        SInt16 size = style.size ? style.size : 12;
        if (size != cachedSize) {
            cachedSize = size;
            cachedSizeCmd = 0;
            char digits[8];
            int n = snprintf(digits, sizeof digits, "%d", int(size));
            Str255 text;
            // Builds a length-prefixed string for the menu search: size 14 becomes the bytes 2,
            // '1', '4'. Eight characters hold even -32768 with its terminator.
            text[0] = UInt8(n);
            memcpy(text + 1, digits, size_t(n));
            SInt16 item = gBartender->FindItemText(kSizeMenuID, text);
            if (item) cachedSizeCmd = MenuItemCommand(kSizeMenuID, item);
        }
        if (cachedSizeCmd) gBartender->CheckMarkCmd(cachedSizeCmd, TRUE);
    }
    if (mode & XTextEngine::kModeFace) {
        if (style.face == 0)
            gBartender->CheckMarkCmd(cmdPlain, TRUE);
        else
            for (int bit = 0; bit < 7; ++bit)
                if (style.face & (1 << bit)) gBartender->CheckMarkCmd(cmdBold + bit, TRUE);
    }
    if (SInt32 align = GetAlignCmd()) gBartender->CheckMarkCmd(align, TRUE);
    if (SInt32 spacing = GetSpacingCmd()) gBartender->CheckMarkCmd(spacing, TRUE);
}

Boolean CAbstractText::BecomeGopher(Boolean becoming) {
    Boolean accepted = CPanorama::BecomeGopher(becoming);
    // A refused change must leave the pane's active state alone, so activation follows the
    // inherited answer.
    if (accepted) {
        if (becoming)
            Activate();
        else
            Deactivate();
    }
    return accepted;
}

// ---------------------------------------------------------------- scrolling and framing

void CAbstractText::ScrollToSelection() {
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    SInt32 startLine = FindLine(start);
    SInt32 endLine = start == end ? startLine : FindLine(end);
    // The lower edge of the line where the selection starts; top is the upper edge of the line
    // where it ends. Both are in pixels from the start of the text, while itsPosition counts in
    // scroll units.
    SInt32 bottom = GetHeight(0, startLine + 1);
    SInt32 top = endLine < 1 ? 0 : GetHeight(0, endLine);

    SInt16 frameWidth = SInt16(itsFrame.right - itsFrame.left);
    SInt16 frameHeight = SInt16(itsFrame.bottom - itsFrame.top);
    LongPt position = itsPosition;
    SInt32 positionV = itsPosition.v * vScale;
    SInt32 newV = positionV;
    if (bottom >= positionV + frameHeight)
        newV = bottom - frameHeight;
    else if (top < positionV)
        newV = top;
    position.v = newV / vScale;
    if (textFlags & kHorizontalScroll) {
        LongPt point;
        GetCharPoint(newV == top ? end : start, &point);
        // From the text's left edge, which lies position * scale left of
        // the frame.
        SInt32 h = point.h - (itsFrame.left - itsPosition.h * hScale);
        // Puts the point at the frame's right edge: h 250 in a frame 200 wide with a scale of 10
        // gives 5. A point within the first frame width gives 0.
        position.h = std::max<SInt32>(0, (h - frameWidth) / hScale);
    }
    if (position.h == itsPosition.h && position.v == itsPosition.v) return;
    // The selection is hidden while the text moves and shown again at its new place; the early
    // return above avoids this flicker when nothing would scroll.
    HideSelection(TRUE, TRUE);
    ScrollTo(&position, TRUE);
    HideSelection(FALSE, TRUE);
}

void CAbstractText::SetWholeLines(Boolean on) {
    if (on)
        textFlags |= kWholeLines;
    else
        textFlags &= ~kWholeLines;
    // Starts again from the full height, so repeated calls do not shrink the frame further and
    // turning the option off restores it.
    itsFrame.bottom = itsFrame.top + height;
    if (on) {
        if (textFlags & kFixedLineHeights) {
            SInt32 h = Get1Height(1);
            // A height of 100 with lines of 12 leaves 8 lines, 96 pixels. If not even one line
            // fits, the full height is kept, as the frame would otherwise be empty.
            if (h > 0 && height >= h) itsFrame.bottom = itsFrame.top + h * (height / h);
        } else {
            LongPt corner = {itsFrame.top + 1, itsFrame.left + 1};
            SInt32 first = FindLine(GetCharOffset(&corner));
            corner.v = itsFrame.bottom - 1;
            SInt32 last = GetNumLines();
            LongPt lastPoint;
            GetCharPoint(GetLength(), &lastPoint);
            if (corner.v <= lastPoint.v) last = FindLine(GetCharOffset(&corner));
            // In the old numbering lines count from 1.
            SInt32 total = GetHeight(first + 1, last + 1);
            // Takes lines off the bottom until the rest fit, but keeps at least the first; a
            // single line taller than the pane leaves the full height.
            while (total > height && last > first) {
                --last;
                total = GetHeight(first + 1, last + 1);
            }
            if (total < height) itsFrame.bottom = itsFrame.top + total;
        }
    }
    // Needed in both cases, since the frame's bottom has been set anew even when the option is
    // turned off.
    CalcAperture();
}
