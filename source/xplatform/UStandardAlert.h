// Modal alerts by number, with up to four texts for the alert's message.
//
// The texts and the recorders are common to every program; what an alert
// does is not, and each program links one body of it. The daemon's
// (source/headless) has no screen and no user: MessageAlert shows nothing
// and answers its default item (1); a question is answered at once with no
// (ConfirmAlert false, ChoicesAlert -1, which matches none of the buttons
// 1 to 3 that callers test) and nothing is written anywhere; the other
// alerts and dialog windows do nothing. The GUI's (source/tcl/gui) shows
// every alert in its built-in alert window (template 10), run in the
// switchboard's modal loop: MessageAlert, ConfirmAlert and ChoicesAlert
// read string list alertNumber (item 1 the message, 2 the explanation, 3
// to 5 the buttons; a list the program does not hold shows the four texts
// with one OK button), CustomAlert shows the first text, ErrorAlert the
// code with its '!Err' text through list 5000. The kinds: 0 stop, 1 note,
// 2 caution, 3 plain. Return and Enter press the default button; Escape,
// "." and Ctrl+. the cancel button (an alert of one button: that
// button). With no running loop or no window system nothing can be
// asked: the answer is the cancel button, else the only button, else 0.
//
// The texts of SetAlertStrings and SetAlertString1 stay set until the
// next call sets them again; the numbered ^0 and ^2 setters keep nothing
// in the daemon and set that one text in the GUI. A recorder installed
// with SetRecorder (unit tests) sees every MessageAlert and CustomAlert
// with the texts in force, one installed with SetErrorRecorder every
// ErrorAlert's code; in the GUI a recorder takes the alert's place
// (nothing is shown).
//
// An answerer installed with SetAnswerer (tests) is asked every alert
// instead of the user: MessageAlert, ConfirmAlert, ChoicesAlert,
// CustomAlert (list 0) and, in the GUI, ErrorAlert (list 5000) and the
// alert window run without a list (list 0); a recorder that takes the
// alert comes first. Its item number is the alert's answer (ConfirmAlert:
// item 1 is yes). Programs never install one.
#pragma once

#include <functional>
#include <vector>

#include "XGeometry.h"
#include "XTypes.h"

class XTextMetrics;
struct XTextFontMeasures;

class UStandardAlert {
public:
    typedef void (*Recorder)(SInt16 alertNumber, const unsigned char* const texts[4]);

    static SInt16 MessageAlert(SInt16 dialogID, SInt16 alertNumber);
    // NULL leaves a text empty.
    static void SetAlertStrings(const unsigned char* s1, const unsigned char* s2 = nullptr,
                                const unsigned char* s3 = nullptr, const unsigned char* s4 = nullptr);
    // The first text from item index of string list listId (empty when
    // the program holds no such item), the others as given.
    static void SetAlertStrings(SInt16 listId, SInt16 index, const unsigned char* s2, const unsigned char* s3,
                                const unsigned char* s4);
    // The first text is the number in decimal; the others become empty.
    static void SetAlertString1(SInt32 number);

    static Boolean ConfirmAlert(SInt16 kind, SInt16 stringListID);
    static SInt16 ChoicesAlert(SInt16 kind, SInt16 stringListID);
    // The message is the first text; kind 0 stop, 1 note, 2 caution, 3 plain.
    static void CustomAlert(SInt16 kind);
    static void ErrorAlert(SInt32 code);
    static void SetAlertString0(SInt32 number);
    static void SetAlertString2(SInt32 number);
    // A plain modal window from the dialog template (its static texts with
    // ^0 to ^3 replaced), placed, shown and drawn; NULL when the template
    // does not exist. EndDialogWindow disposes it (NULL: nothing).
    static void* BeginDialogWindow(SInt16 dialogID);
    static void EndDialogWindow(void* dialog);
    // Shows a control item of such a window pressed (highlighted with the
    // part) for 8 ticks.
    static void SimulateClick(void* dialog, SInt16 item, SInt16 part = 1);

    // Returns the recorder it replaces; NULL records nothing.
    static Recorder SetRecorder(Recorder recorder);
    typedef void (*ErrorRecorder)(SInt32 code);
    static ErrorRecorder SetErrorRecorder(ErrorRecorder recorder);

    struct AlertText;
    // An alert as it is asked: its kind, its string list (0 for none), the
    // four texts in force and, in the GUI, what it says (NULL in the
    // daemon, which reads no lists).
    struct AskedAlert {
        SInt16 kind;
        SInt16 listId;
        const unsigned char* texts[4];
        const AlertText* text;
    };
    typedef std::function<SInt16(const AskedAlert& alert)> Answerer;
    // Returns the answerer it replaces; an empty one asks the user again.
    static Answerer SetAnswerer(Answerer answerer);

    // ---- What an alert says, before any window (the GUI's).
    struct AlertText {
        Str255 message;        // texts substituted
        Str255 explanation;    // texts substituted; empty: none
        Str255 titles[3];      // first (default side), second, third; empty: no button
        SInt16 defaultButton;  // 1 to 3; 0: none
        SInt16 cancelButton;   // 1 to 3; 0: none
    };
    // From string list listId: item 1 the message (an empty one is the
    // assertion "inMesg[0] > 0"), 2 the explanation, 3 to 5 the button
    // titles. A title ending in "*" makes its button the default, else one
    // ending in "~" the cancel button (the mark is dropped); one beginning
    // with "-" takes the standard title of its place (OK, Cancel, Other);
    // an empty one leaves the button out, and with none left the first is
    // OK and the default. listId 0 or less: the message is the first text,
    // with one OK button.
    static void GetAlertText(SInt16 listId, AlertText* text);
    // "^0" to "^3" replaced by the four texts, a pass each in that order
    // over what the pass before left (a "^1" brought in by the first text
    // is replaced too); cut at 255 bytes. The texts in force, or four
    // given ones.
    static void ConvertParamString(const unsigned char* orig, unsigned char* out);
    static void ConvertParamString(const unsigned char* orig, unsigned char* out, const unsigned char* const texts[4]);

    // ---- The built-in alert window (the GUI's).
    // The alert of string list listId (0 or less: the first text with one
    // OK button) in the alert window; the button pressed, 1 to 3.
    static SInt16 ResourceAlert(SInt16 kind, SInt16 listId);
    static SInt16 RunAlertWindow(SInt16 kind, const AlertText& text);
    // The same, never asking an answerer.
    static SInt16 ShowAlertWindow(SInt16 kind, const AlertText& text);
    // Where its items go for a window width: the icon (kinds 0 to 2, else
    // empty) at 20,10; the message (font 0 size 12) from 70 (15 for a
    // plain alert) to width - 10, as high as its wrapped lines; the
    // explanation (font 3 size 10) 5 below it; buttons 20 high 20 below the
    // texts, the first from width - 90, the second from width - 182, each
    // 80 wide, the third under the message, 80 wide, or from 20 and as wide
    // as its title when that is wider; an absent button's rectangle is
    // empty. height is the buttons' bottom + 10.
    struct AlertLayout {
        Rect icon, message, explanation, buttons[3];
        SInt16 height;
    };
    static void LayoutAlertWindow(SInt16 kind, const AlertText& text, SInt16 width, XTextMetrics* metrics,
                                  AlertLayout* layout);
    // A button's width for its title: the title's plus kButtonMargin each
    // side.
    enum : SInt16 { kButtonMargin = 10 };
    static SInt16 CalcButtonWidth(const unsigned char* title, SInt16 font, SInt16 size, XTextMetrics* metrics);
    // Lines of a text broken to fit a width (above 0) in one font's
    // measures: a line that does not fit breaks after the last blank
    // before the first character that reaches the width (the next line
    // starts after the blanks), or, without a blank, at that character;
    // every line holds at least one character. At least one line; the
    // widest line's width (without the blanks it broke at) when asked.
    static SInt16 CountLinesOfTextWrapped(const unsigned char* str, SInt16 width, SInt16* maxLineWidth,
                                          const XTextFontMeasures& measures);
    // The same lines, each from its first character to the one after its
    // last (1-based, the blanks it broke at left out), with its width:
    // what the alert window draws.
    struct WrappedLine {
        SInt32 start, end, width;
    };
    static void BreakTextWrapped(const unsigned char* str, SInt16 width, const XTextFontMeasures& measures,
                                 std::vector<WrappedLine>* lines);
    // Those lines' height: lines x (ascent + descent + leading) - leading.
    static SInt16 CalcHeightOfTextWrapped(const unsigned char* str, SInt16 width, SInt16 font, SInt16 size,
                                          XTextMetrics* metrics);

    // For the bodies: the texts in force (index 0 to 3, length-prefixed),
    // and whether a recorder took the alert (it has then been told).
    static const unsigned char* GetAlertString(int index);
    static Boolean Recorded(SInt16 alertNumber);
    static Boolean RecordedError(SInt32 code);
    // Whether an answerer took the alert, and its answer.
    static Boolean Answered(SInt16 kind, SInt16 listId, const AlertText* text, SInt16* item);
};
