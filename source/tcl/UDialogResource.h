// The stored forms of the dialog resources ('DLOG' dialog templates,
// 'DITL' item lists, 'CNTL' control templates, 'ALRT' alert templates and
// 'tab#' tab lists) and the text forms the resource packer compiles them
// from. Every decoder checks each count, length and offset against the
// bytes it is given and answers FALSE for anything malformed, leaving its
// output alone; nothing from a resource reaches an assertion. Bytes after
// the last field a decoder reads are not looked at.
//
// Stored forms, high byte first, rectangles as top, left, bottom, right:
//   DLOG  bounds, definition id (16), visible (byte, filler byte), close
//         box (byte, filler byte), reference word (32), item list id (16),
//         title (length-prefixed)
//   DITL  item count minus one (16, signed: -1 is an empty list), then per
//         item: 4 reserved bytes, display rectangle, type byte (bit 7:
//         disabled; low bits the kind below), data length byte, data,
//         one pad byte when the length is odd. Each item's 14 bytes and
//         its padded data must lie inside the resource; its rectangle
//         may not be upside down nor over 32767 wide or high. Control,
//         icon and picture items hold exactly two data bytes: a resource
//         id.
//   CNTL  bounds, value (16), visible (byte, filler byte), maximum (16),
//         minimum (16), definition id (16), reference word (32), title
//   ALRT  bounds, item list id (16), stages word (16)
//   tab#  version (16), tab count (16), then per tab: icon id (16),
//         title (length-prefixed), 6 reserved bytes
//
// Text forms (Mac Roman; lines ended by LF, CR LF or CR; blank lines and
// lines whose first non-blank character is "#" are skipped; numbers are
// decimal or 0x hex, 16-bit unless said; a field given twice or unknown is
// an error, and so is a number out of range or a text over 255 bytes):
//   dlog  bounds <t> <l> <b> <r> (required), items <item list id>
//         (required), proc <n>, visible <0|1>, closebox <0|1>,
//         refcon <32-bit>, title <text to the end of the line>
//   ditl  one item a line: <kind> <t> <l> <b> <r> [disabled] [: <data>]
//         with kind one of user, button, check, radio, control, static,
//         edit, icon, picture; the data after the first ":" (one blank
//         after it skipped) is the item's text, or for control, icon and
//         picture its resource id (required); a user item takes none.
//         No item lines make an empty list.
//   cntl  bounds (required), proc (required), value, visible, min, max,
//         refcon, title
//   alrt  bounds (required), items (required), stages
//   tabs  version <n>, then one line per tab: tab <icon id> <title>
#pragma once

#include <string>
#include <vector>

#include "XGeometry.h"
#include "XTypes.h"

class UDialogResource {
public:
    // Item kinds of a DITL item (the type byte's low seven bits).
    enum : UInt8 {
        kUserItem = 0,
        kButtonItem = 4,
        kCheckBoxItem = 5,
        kRadioItem = 6,
        kControlItem = 7,
        kStaticTextItem = 8,
        kEditTextItem = 16,
        kIconItem = 32,
        kPictureItem = 64,
        kItemDisabled = 0x80
    };

    struct Dialog {
        Rect bounds = {0, 0, 0, 0};
        SInt16 procID = 0;
        Boolean visible = FALSE;
        Boolean closeBox = FALSE;
        UInt32 refCon = 0;
        SInt16 itemListID = 0;
        std::string title;
    };
    struct Item {
        Rect bounds = {0, 0, 0, 0};
        UInt8 kind = kUserItem;  // without the disabled bit
        Boolean enabled = TRUE;
        std::string data;  // the text, or the two bytes of a resource id
        // The resource id of a control, icon or picture item.
        SInt16 ResourceID() const;
    };
    struct Control {
        Rect bounds = {0, 0, 0, 0};
        SInt16 value = 0;
        Boolean visible = FALSE;
        SInt16 max = 0;
        SInt16 min = 0;
        SInt16 procID = 0;
        UInt32 refCon = 0;
        std::string title;
    };
    struct Alert {
        Rect bounds = {0, 0, 0, 0};
        SInt16 itemListID = 0;
        UInt16 stages = 0;
    };
    struct Tab {
        SInt16 iconID = 0;
        std::string title;
    };
    struct TabList {
        SInt16 version = 0;
        std::vector<Tab> tabs;
    };

    static Boolean DecodeDialog(const void* bytes, size_t size, Dialog* dialog);
    static std::string EncodeDialog(const Dialog& dialog);
    static Boolean DecodeItemList(const void* bytes, size_t size, std::vector<Item>* items);
    static std::string EncodeItemList(const std::vector<Item>& items);
    static Boolean DecodeControl(const void* bytes, size_t size, Control* control);
    static std::string EncodeControl(const Control& control);
    static Boolean DecodeAlert(const void* bytes, size_t size, Alert* alert);
    static std::string EncodeAlert(const Alert& alert);
    static Boolean DecodeTabList(const void* bytes, size_t size, TabList* list);
    static std::string EncodeTabList(const TabList& list);

    // The stored bytes of a text form, or FALSE with why it is malformed
    // (bytes untouched).
    static Boolean CompileDialog(const std::string& text, std::string* bytes, std::string* why);
    static Boolean CompileItemList(const std::string& text, std::string* bytes, std::string* why);
    static Boolean CompileControl(const std::string& text, std::string* bytes, std::string* why);
    static Boolean CompileAlert(const std::string& text, std::string* bytes, std::string* why);
    static Boolean CompileTabList(const std::string& text, std::string* bytes, std::string* why);
};
