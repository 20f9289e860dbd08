// The rules of the dialogs' text fields that need no pane: which keys go
// to the dialog, when a text is valid and which message says why not, how
// an integer field reads and writes its number, the network-number forms
// an address field takes, how a password field keeps its real characters,
// what a path field shows, and how a dropped file's path is read. The
// field classes (CDialogText and its kinds) apply them to their panes.
//
// Messages come from two string lists of the program's resources: 133 for
// the fields' own checks, 5555 for addresses and network numbers. In an
// item, "^0" stands for the first parameter and "^1" for the second.
//
//   133: 1 a required field is empty, 2 the text is longer than ^0,
//        3 not a whole number, 4 not a whole number from ^0 to ^1
//   5555: 1 to 14 the address lookup's errors (^0 the text, ^1 the code),
//        15 ^0 is no AppleTalk network number, 16 ^0 is no subnet mask
//        length, 17 "^0" is no network number, 18 "^0 - ^1" is a range
//        whose first number lies above its second
//
// Nothing here asserts on what a user typed or dropped: the texts are the
// user's, and every form that does not fit is an answer, never a failure.
#pragma once

#include <string>

#include "XFile.h"
#include "XTypes.h"

class UTextFieldRules {
public:
    enum : SInt16 { kFieldStrings = 133, kAddressStrings = 5555 };
    enum : SInt16 {
        kRequiredItem = 1,
        kTooLongItem = 2,
        kNotIntegerItem = 3,
        kOutOfRangeItem = 4
    };
    enum : SInt16 {
        kBadATNetworkItem = 15,
        kBadSubnetBitsItem = 16,
        kNetworkRequiredItem = 17,
        kReversedRangeItem = 18
    };
    // The bullet of Mac Roman, shown for each character of a password.
    enum : UInt8 { kPasswordMask = 165 };
    enum : SInt16 { kMaxPasswordLength = 255 };

    // ---- Messages
    // Item `item` of string list `listID` with its parameters put in (NULL
    // puts in nothing), cut at 255 bytes. An item the list lacks gives an
    // empty message.
    static void GetMessage(SInt16 listID, SInt16 item, const unsigned char* p1, const unsigned char* p2,
                           unsigned char* message);
    // The same message shown as the custom alert of `kind` (0 stop, 1 note).
    static void ShowMessage(SInt16 kind, SInt16 listID, SInt16 item, const unsigned char* p1 = nullptr,
                            const unsigned char* p2 = nullptr);

    // ---- Any field
    // The keys a field hands to its dialog: Enter (3), Tab (9), Return (13),
    // and 27 when the Escape key (key code 0x35) typed it. The Clear key
    // types 27 too, and edits the field.
    static Boolean IsDialogKey(UInt8 ch, UInt8 keyCode);
    // 0 when a text of `length` bytes passes a field's own constraints;
    // otherwise the item of list 133 that says why (1 or 2).
    static SInt16 CheckConstraints(SInt32 length, Boolean required, SInt32 maxLength);

    // ---- Integer fields
    struct IntegerRule {
        SInt32 minimum = -2147483647 - 1;
        // -1: unsigned input, no range check.
        SInt32 maximum = 2147483647;
        SInt32 defaultValue = 0;
        Boolean hasRange = FALSE;
        Boolean required = TRUE;
    };
    // An empty text is the default value, valid unless required. Otherwise
    // an optional '-' and then only digits, at most 4294967295, taken as an
    // unsigned 32-bit number and negated after a '-'. On failure the value
    // is what was read before the fault.
    static void ConvertToInteger(const unsigned char* text, const IntegerRule& rule, SInt32* value, Boolean* ok);
    // "%lu" for a field whose maximum is -1, else "%ld".
    static void ConvertToString(SInt32 value, const IntegerRule& rule, unsigned char* text);
    // 0 when the text is a number the rule accepts (its own constraints
    // come first: 1 or 2); 3 when it is no number; a number outside the
    // range gives 4 with the range's bounds in p1 and p2 for a field with
    // a range, 3 without.
    static SInt16 CheckInteger(const unsigned char* text, const IntegerRule& rule, SInt32 maxLength,
                               unsigned char* p1, unsigned char* p2);
    // The keys an integer field takes: digits, '-', and 3, 8, 9, 13, 27;
    // with Command held, every key (it types nothing, and goes on as from
    // any field: Command-period to the dialog).
    static Boolean IsIntegerKey(UInt8 ch, Boolean command = FALSE);

    // ---- Network numbers typed into an address field
    struct NetworkText {
        enum Form {
            kNotNetwork,     // none of the forms: an address or host name
            kAppleTalk,      // networks low..high (high 0: low alone)
            kBadATNumber,    // a number above 65535: bad holds its digits
            kReversedRange,  // low above high: bad and bad2 hold them
            kIPSubnet,       // host (a name or address) with bits
            kBadSubnetBits   // bits above 32: bad holds its digits
        } form = kNotNetwork;
        UInt32 low = 0;
        UInt32 high = 0;
        SInt32 bits = 0;
        Str255 host = {0};
        Str255 bad = {0};
        Str255 bad2 = {0};
    };
    // The first form that matches decides: a number; two numbers joined by
    // '-' (blanks allowed around each); "host/bits" whose host is not all
    // digits ("12/34" is an AppleTalk device address).
    static NetworkText ReadNetworkText(const unsigned char* text);

    // ---- Password fields
    // Printable: not a control character (below 32) and not delete (127).
    static Boolean IsPasswordChar(UInt8 ch);
    // Inserts at offset, or appends when offset lies at or past the end;
    // nothing when the text already holds 255 characters.
    static void InsertChar(unsigned char* real, SInt32 offset, UInt8 ch);
    // Removes start..end, cut to the text; nothing for an empty range.
    static void DeleteChar(unsigned char* real, SInt32 start, SInt32 end);
    enum PasswordAction { kPasswordToField, kPasswordTypeMask, kPasswordIgnore };
    // One key on a password field whose selection (read before the key) is
    // start..end: edits the real text and tells what the field then does
    // with the key. Dialog keys, Enter, Tab, line feed, Return, 27 and any
    // key with Command go to the field; backspace (8) too, removing the
    // selection or the character before the caret from the real text. A
    // printable character replaces the selection and is typed as a mask,
    // unless the real text is full, when nothing happens (the mask would
    // show a character that is not kept). Anything else is ignored.
    static PasswordAction EditPassword(unsigned char* real, SInt32 start, SInt32 end, UInt8 ch, Boolean command);
    // Text put in over the selection start..end (paste): the printable
    // characters, as far as the real text has room. Answers the count put
    // in, as many masks to show.
    static SInt32 PastePassword(unsigned char* real, SInt32 start, SInt32 end, const unsigned char* bytes,
                                SInt32 length);

    // ---- Path fields
    // Not a platform error: what the full path of a file whose path cannot
    // be written in Mac Roman fails with.
    enum : SInt32 { kPathNotShownErr = -37 };
    // The file's full path in Mac Roman: 0, or -43 when no such file exists
    // yet (the path is still given), or kPathNotShownErr.
    static SInt32 GetFullPathText(const XFile& file, std::string* text);
    // "(none selected)" for no file (NULL); the full path; or, when that
    // fails with anything but -43, "??" and the file's name, with a line
    // on the debug log.
    static void GetPathDisplay(const XFile* file, std::string* text);
    // The data of a dropped file's 'path' flavour (its full path, UTF-8):
    // an absolute path of at most kMaxDroppedPath bytes with no NUL byte.
    // Anything else (empty, oversized, relative, holding a NUL) is refused:
    // false, the file untouched.
    enum : SInt32 { kMaxDroppedPath = 4096 };
    static Boolean ReadDroppedPath(const void* bytes, SInt32 size, XFile* file);
    // Files here carry no type codes: '****' (and 0) accept every dropped
    // file, a specific type none.
    static Boolean AcceptsDroppedType(OSType accepted);
};
