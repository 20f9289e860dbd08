// Modal alerts by number, with up to four texts for the alert's message.
//
// The texts and the recorders are common to every program; what an alert
// does is not, and each program links one body of it. The daemon's
// (source/headless) has no screen and no user: MessageAlert shows nothing
// and answers its default item (1); a question is answered at once with no
// (ConfirmAlert false, ChoicesAlert -1, which matches none of the buttons
// 1 to 3 that callers test) and nothing is written anywhere; the other
// alerts and dialog windows do nothing. The GUI's (source/tcl/gui) shows
// the message, custom and error alerts in a modal box and has no question
// or dialog window yet. The texts of SetAlertStrings and SetAlertString1
// stay set until the next call sets them again; the numbered ^0 and ^2
// setters keep nothing in the daemon and set that one text in the GUI. A recorder installed with SetRecorder (unit tests)
// sees every MessageAlert with the texts in force, one installed with
// SetErrorRecorder every ErrorAlert's code; in the GUI a recorder takes
// the alert's place (nothing is shown).
#pragma once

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
    // The first text is the number in decimal; the others become empty.
    static void SetAlertString1(SInt32 number);

    static Boolean ConfirmAlert(SInt16 kind, SInt16 stringListID);
    static SInt16 ChoicesAlert(SInt16 kind, SInt16 stringListID);
    // The message is the first text; kind 0 stop, 1 note, 2 caution, 3 plain.
    static void CustomAlert(SInt16 kind);
    static void ErrorAlert(SInt32 code);
    static void SetAlertString0(SInt32 number);
    static void SetAlertString2(SInt32 number);
    // NULL when no dialog exists.
    static void* BeginDialogWindow(SInt16 dialogID);
    static void EndDialogWindow(void* dialog);
    static void SimulateClick(void* dialog, SInt16 item);

    // Returns the recorder it replaces; NULL records nothing.
    static Recorder SetRecorder(Recorder recorder);
    typedef void (*ErrorRecorder)(SInt32 code);
    static ErrorRecorder SetErrorRecorder(ErrorRecorder recorder);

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
    // is replaced too); cut at 255 bytes.
    static void ConvertParamString(const unsigned char* orig, unsigned char* out);
    // Lines of a text broken to fit a width (above 0) in one font's
    // measures: a line that does not fit breaks after the last blank
    // before the first character that reaches the width (the next line
    // starts after the blanks), or, without a blank, at that character;
    // every line holds at least one character. At least one line; the
    // widest line's width (without the blanks it broke at) when asked.
    static SInt16 CountLinesOfTextWrapped(const unsigned char* str, SInt16 width, SInt16* maxLineWidth,
                                          const XTextFontMeasures& measures);
    // Those lines' height: lines x (ascent + descent + leading) - leading.
    static SInt16 CalcHeightOfTextWrapped(const unsigned char* str, SInt16 width, SInt16 font, SInt16 size,
                                          XTextMetrics* metrics);

    // For the bodies: the texts in force (index 0 to 3, length-prefixed),
    // and whether a recorder took the alert (it has then been told).
    static const unsigned char* GetAlertString(int index);
    static Boolean Recorded(SInt16 alertNumber);
    static Boolean RecordedError(SInt32 code);
};
