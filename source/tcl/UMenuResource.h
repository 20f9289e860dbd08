// The stored forms of menus ('MENU') and menu bars ('MBAR'), and the text
// forms the resource packer compiles them from. Both decoders check every
// count and length against the bytes they are given and answer FALSE for
// anything malformed; nothing from a resource reaches an assertion.
//
// 'MENU', high byte first:
//   16-bit menu id, 1 byte of flags (bit 0: the title starts disabled),
//   the title (length-prefixed), a 16-bit item count, then per item: the
//   text (length-prefixed, kept literally, its command number still after
//   "#"), the Command key (0: none), the mark (for a submenu item: the
//   submenu's id), the key's modifiers (kMenuShiftModifier ... of XMenus),
//   the icon number, 1 byte of flags (bit 0: the item starts disabled).
//   Nothing may follow the last item.
// 'MBAR': a 16-bit menu count followed by that many 16-bit menu ids.
//
// Text forms (Mac Roman, lines ended by LF, CR LF or CR; an empty line or
// one starting with ";" is skipped):
//   menu  first line the title; every further line an item: its text, then
//         optionally a tab and words separated by spaces: "key=X" (one
//         character), "shift", "option", "control", "nocommand",
//         "mark=N", "submenu=N" (1 to 255: the item opens menu N),
//         "icon=N" (0 to 255), "disabled"; "-" alone is a separator.
//         A title line of "disabled" words after a tab dims the title.
//   mbar  16-bit menu ids separated by white space.
#pragma once

#include <string>
#include <vector>

#include "XTypes.h"

class UMenuResource {
public:
    // A submenu item's Command key.
    enum : UInt8 { kSubmenuKey = 27 };
    enum : UInt8 { kDisabledFlag = 1 };

    struct Item {
        std::string text;
        UInt8 key = 0;
        UInt8 mark = 0;
        UInt8 modifiers = 0;
        UInt8 icon = 0;
        Boolean enabled = TRUE;
    };
    struct Menu {
        SInt16 id = 0;
        Boolean titleEnabled = TRUE;
        std::string title;
        std::vector<Item> items;
    };

    static Boolean DecodeMenu(const void* bytes, size_t size, Menu* menu);
    static std::string EncodeMenu(const Menu& menu);
    static Boolean DecodeMenuBar(const void* bytes, size_t size, std::vector<SInt16>* ids);

    // The stored bytes of a text form, or FALSE with why it is malformed.
    static Boolean CompileMenu(SInt16 id, const std::string& text, std::string* bytes, std::string* why);
    static Boolean CompileMenuBar(const std::string& text, std::string* bytes, std::string* why);
};
