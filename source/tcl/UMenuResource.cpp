/*
 * Converts menus and menu bars between structures, stored bytes and text. Compiling a menu reads
 * its text line by line into a Menu, with one word parser serving both title and items, and passes
 * the result to EncodeMenu; DecodeMenu reads the same fields back, so the two must keep the same
 * field order. Every result is handed over only after the whole input has been accepted, so a
 * refused input leaves the caller's output as it was. Nothing is kept between calls.
 */
#include "UMenuResource.h"

#include <cstdlib>
#include <sstream>

#include "RResourceReader.h"
#include "XByteOrder.h"

namespace {

// A whole decimal number within [low, high].
Boolean Number(const std::string& word, long low, long high, long* out) {
    // Seven characters hold any number wanted here ("-32768" takes six) and keep strtol far from
    // overflow.
    if (word.empty() || word.size() > 7) return FALSE;
    char* end = nullptr;
    long n = strtol(word.c_str(), &end, 10);
    // A word without digits leaves end at its start, and "12x" leaves it at the "x", so both are
    // refused here.
    if (*end != '\0' || n < low || n > high) return FALSE;
    *out = n;
    return TRUE;
}

// The words after an item's tab.
Boolean ApplyWords(const std::string& words, UMenuResource::Item* item, Boolean* titleEnabled, std::string* why) {
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        // The split is at the first "=", so "key==" gives the name "key" and the value "=".
        size_t eq = word.find('=');
        std::string name = word.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        long n = 0;
        // The bare words also test that there was no "=", so "disabled=1" falls through to an
        // error.
        if (eq == std::string::npos && name == "disabled") {
            item->enabled = FALSE;
            if (titleEnabled) *titleEnabled = FALSE;
        } else if (titleEnabled) {
            *why = "a title takes only \"disabled\": " + word;
            return FALSE;
        } else if (eq == std::string::npos && name == "shift") {
            // Each modifier word sets its own bit, so "shift option" gives 1 + 2 = 3.
            item->modifiers |= 1;
        } else if (eq == std::string::npos && name == "option") {
            item->modifiers |= 2;
        } else if (eq == std::string::npos && name == "control") {
            item->modifiers |= 4;
        } else if (eq == std::string::npos && name == "nocommand") {
            // The cast keeps Mac Roman characters above 127 from comparing as negative; control
            // characters and the space are refused.
            item->modifiers |= 8;
        } else if (name == "key" && value.size() == 1 && UInt8(value[0]) > ' ') {
            item->key = UInt8(value[0]);
        } else if (name == "mark" && Number(value, 0, 255, &n)) {
            item->mark = UInt8(n);
        } else if (name == "submenu" && Number(value, 1, 255, &n)) {
            // A submenu item has no fields of its own: "submenu=5" stores key 27 and mark 5.
            item->key = UMenuResource::kSubmenuKey;
            item->mark = UInt8(n);
        } else if (name == "icon" && Number(value, 0, 255, &n)) {
            item->icon = UInt8(n);
        } else {
            *why = "not an item word: " + word;
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

Boolean UMenuResource::DecodeMenu(const void* bytes, size_t size, Menu* menu) {
    if (!bytes) return FALSE;
    RResourceReader in(bytes, size);
    // Filled locally and moved out at the end, so a failure halfway leaves the caller's menu
    // unchanged.
    Menu m;
    UInt16 id, count;
    UInt8 flags;
    if (!in.Short(&id) || !in.Byte(&flags) || !in.String(&m.title) || !in.Short(&count)) return FALSE;
    m.id = SInt16(id);
    m.titleEnabled = !(flags & kDisabledFlag);
    // Each item takes at least six bytes: a count the bytes cannot hold is
    // refused before anything is reserved for it.
    if (count > 0x7FFF || size_t(count) * 6 > in.Left()) return FALSE;
    m.items.resize(count);
    for (Item& item : m.items) {
        UInt8 itemFlags;
        if (!in.String(&item.text) || !in.Byte(&item.key) || !in.Byte(&item.mark) || !in.Byte(&item.modifiers) ||
            !in.Byte(&item.icon) || !in.Byte(&itemFlags))
            return FALSE;
        item.enabled = !(itemFlags & kDisabledFlag);
    }
    // Leftover bytes mean that the count and the data disagree.
    if (in.Left() != 0) return FALSE;
    *menu = std::move(m);
    return TRUE;
}

// Lengths and counts are not checked here: CompileMenu keeps texts to 255 bytes and items to
// 32767, and other callers must do the same. An item takes its text length plus six bytes, so
// "Open" takes 10.
std::string UMenuResource::EncodeMenu(const Menu& menu) {
    std::string out;
    RResourceWriter::Short(&out, UInt16(menu.id));
    out.push_back(char(menu.titleEnabled ? 0 : kDisabledFlag));
    RResourceWriter::String(&out, menu.title);
    RResourceWriter::Short(&out, UInt16(menu.items.size()));
    for (const Item& item : menu.items) {
        RResourceWriter::String(&out, item.text);
        // The order is the one DecodeMenu reads. The cast on the last entry gives the list a
        // single element type.
        for (UInt8 b : {item.key, item.mark, item.modifiers, item.icon, UInt8(item.enabled ? 0 : kDisabledFlag)})
            out.push_back(char(b));
    }
    return out;
}

Boolean UMenuResource::DecodeMenuBar(const void* bytes, size_t size, std::vector<SInt16>* ids) {
    if (!bytes || size < 2) return FALSE;
    const UInt8* p = static_cast<const UInt8*>(bytes);
    size_t count = GetBE16(p);
    // The size must match exactly: three ids need 2 + 2 * 3 = 8 bytes.
    if (size != 2 + 2 * count) return FALSE;
    ids->clear();
    for (size_t i = 0; i < count; ++i) ids->push_back(SInt16(GetBE16(p + 2 + 2 * i)));
    return TRUE;
}

Boolean UMenuResource::CompileMenu(SInt16 id, const std::string& text, std::string* bytes, std::string* why) {
    Menu menu;
    menu.id = id;
    Boolean haveTitle = FALSE;
    for (const std::string& line : RResourceReader::TextLines(text)) {
        if (line.empty() || line[0] == ';') continue;
        size_t tab = line.find('\t');
        std::string shown = line.substr(0, tab);
        std::string words = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        // The stored length is a single byte, hence the limit.
        if (shown.size() > 255) {
            *why = "a text longer than 255 bytes: " + shown.substr(0, 40) + "...";
            return FALSE;
        }
        if (!haveTitle) {
            if (shown.empty()) {
                *why = "the title is empty";
                return FALSE;
            }
            menu.title = shown;
            // The title goes through the item parser too; this scratch item takes the writes meant
            // for an item and is dropped.
            Item ignored;
            if (!ApplyWords(words, &ignored, &menu.titleEnabled, why)) return FALSE;
            haveTitle = TRUE;
            continue;
        }
        if (shown.empty()) {
            *why = "an item without text";
            return FALSE;
        }
        Item item;
        item.text = shown;
        if (!ApplyWords(words, &item, nullptr, why)) return FALSE;
        // The same limit as in DecodeMenu, so a compiled menu is never refused for its count.
        if (menu.items.size() == 0x7FFF) {
            *why = "more than 32767 items";
            return FALSE;
        }
        menu.items.push_back(item);
    }
    if (!haveTitle) {
        *why = "no title line";
        return FALSE;
    }
    *bytes = EncodeMenu(menu);
    return TRUE;
}

Boolean UMenuResource::CompileMenuBar(const std::string& text, std::string* bytes, std::string* why) {
    std::istringstream in(text);
    std::string word;
    std::vector<SInt16> ids;
    // There are no comment lines in this form: a ";" fails as a number. An empty text is valid and
    // gives a bar of no menus.
    while (in >> word) {
        long n = 0;
        if (!Number(word, -32768, 32767, &n)) {
            *why = "not a 16-bit menu id: " + word;
            return FALSE;
        }
        ids.push_back(SInt16(n));
    }
    if (ids.size() > 0xFFFF) {
        *why = "too many menus";
        return FALSE;
    }
    bytes->clear();
    RResourceWriter::Short(bytes, UInt16(ids.size()));
    for (SInt16 id : ids) RResourceWriter::Short(bytes, UInt16(id));
    return TRUE;
}
