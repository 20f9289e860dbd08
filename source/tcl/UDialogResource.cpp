/*
 * Converts dialog templates, item lists, controls, alerts and tab lists between stored bytes,
 * structs and text. Decoders read through an RResourceReader into a local and hand it over once
 * the checks have passed; encoders append the fields in the same order. The dialog, control and
 * alert compilers gather their lines with ReadFields, then convert the values into a struct whose
 * defaults stand for absent fields. The item list and tab list compilers parse line by line. Each
 * compiler ends in the matching encoder, so the byte layout has one writer.
 */
#include "UDialogResource.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "RResourceReader.h"
#include "XByteOrder.h"

// The helpers sit in a namespace of their own: this file shares a unit
// with the other resource forms, whose helpers have the obvious names.
namespace {
namespace dialogres {

// ---- Reading text forms.

Boolean IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blank lines and comments carry nothing.
Boolean IsSkipped(const std::string& line) {
    // On a line of blanks `first` ends at line.size(), and that is tested before line[first] is
    // read.
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    return first == line.size() || line[first] == '#';
}

// The stream splits at more characters than IsBlank knows, such as form feeds. A line of those
// alone is therefore not skipped, yet yields no words.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A whole number, decimal or 0x hex, within [low, high].
Boolean ParseNumber(const std::string& word, long long low, long long high, long long* out, std::string* why,
                    const char* what) {
    const char* start = word.c_str();
    char* end = nullptr;
    // The sign is taken off first so that the hex test sees the digits: "-0x10" is read as 16 and
    // then negated to -16.
    const Boolean negative = *start == '-';
    const char* digits = negative || *start == '+' ? start + 1 : start;
    long long n = 0;
    // strtoll would take a sign of its own, so without this test "--5" would come out as 5.
    Boolean ok = *digits != '\0' && *digits != '-' && *digits != '+' && word.size() <= 20;
    if (ok) {
        // The base is given outright, so a leading zero does not mean octal: "010" is 10.
        const Boolean hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
        n = strtoll(digits, &end, hex ? 16 : 10);
        // The number must use up the word: "12a" stops at the a and is refused.
        ok = end != digits && *end == '\0';
        if (negative) n = -n;
    }
    // On overflow strtoll answers the largest or smallest long long. As the sign is already off,
    // it is the largest here, which can be negated and lies outside every range the callers pass,
    // so errno need not be looked at.
    if (!ok || n < low || n > high) {
        *why = std::string("not a ") + what + ": \"" + word + "\"";
        return FALSE;
    }
    *out = n;
    return TRUE;
}

// The range is the signed one, in hex too: -1 is taken, while 0xFFFF is 65535 and is refused.
Boolean Number16(const std::string& word, SInt16* out, std::string* why) {
    long long n;
    if (!ParseNumber(word, -32768, 32767, &n, why, "16-bit number")) return FALSE;
    *out = SInt16(n);
    return TRUE;
}

Boolean Flag(const std::string& word, Boolean* out, std::string* why) {
    long long n;
    if (!ParseNumber(word, 0, 1, &n, why, "flag (0 or 1)")) return FALSE;
    *out = n != 0;
    return TRUE;
}

// The range joins the signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF give the same word
// after the cast.
Boolean Number32(const std::string& word, UInt32* out, std::string* why) {
    long long n;
    if (!ParseNumber(word, -0x80000000LL, 0xFFFFFFFFLL, &n, why, "32-bit number")) return FALSE;
    *out = UInt32(n);
    return TRUE;
}

// The limit is what a one-byte length prefix can count. An empty text passes.
Boolean ShortText(const std::string& text, std::string* out, std::string* why) {
    if (text.size() > 255) {
        *why = "a text longer than 255 bytes: \"" + text.substr(0, 20) + "...\"";
        return FALSE;
    }
    *out = text;
    return TRUE;
}

// A text form of "<field> <values>" lines. Each field comes once at most;
// `text` fields take the rest of the line, the others `count` words.
struct FieldForm {
    const char* name;
    int count;  // 0: a text to the end of the line
    Boolean required;
};

// The values as ReadFields found them, not yet converted. An entry in either map marks the field
// as seen, so a bare "title" counts as present with an empty text.
struct FieldValues {
    std::map<std::string, std::vector<std::string>> words;
    std::map<std::string, std::string> texts;
    Boolean Has(const char* name) const { return words.count(name) != 0 || texts.count(name) != 0; }
};

// Stops at the first error, so after FALSE `values` may hold the fields read up to there. After
// TRUE each entry in `words` has exactly its form's count of words; the Field helpers rely on this
// when they index without a size check.
Boolean ReadFields(const std::string& text, const std::vector<FieldForm>& forms, FieldValues* values,
                   std::string* why) {
    for (const std::string& line : RResourceReader::TextLines(text)) {
        if (IsSkipped(line)) continue;
        // IsSkipped has ruled out a line of blanks, so this scan meets another character before
        // the end.
        size_t start = 0;
        while (IsBlank(line[start])) ++start;
        size_t end = start;
        while (end < line.size() && !IsBlank(line[end])) ++end;
        const std::string name = line.substr(start, end - start);
        const FieldForm* form = nullptr;
        for (const FieldForm& s : forms)
            if (name == s.name) form = &s;
        if (!form) {
            *why = "an unknown field " + name;
            return FALSE;
        }
        if (values->Has(form->name)) {
            *why = "the field " + name + " twice";
            return FALSE;
        }
        while (end < line.size() && IsBlank(line[end])) ++end;
        // Blanks between the name and the text are already passed, so a text field cannot begin
        // with one.
        if (form->count == 0) {
            if (!ShortText(line.substr(end), &values->texts[name], why)) return FALSE;
            continue;
        }
        std::vector<std::string> words = Words(line.substr(end));
        if (int(words.size()) != form->count) {
            *why = "the field " + name + " takes " + std::to_string(form->count) + " number(s)";
            return FALSE;
        }
        values->words[name] = words;
    }
    // Fields may come in any order, so a missing one shows only after the last line.
    for (const FieldForm& s : forms)
        if (s.required && !values->Has(s.name)) {
            *why = std::string("the field ") + s.name + " is missing";
            return FALSE;
        }
    return TRUE;
}

// The fields' values, each left as it is when the field is absent.
Boolean FieldRect(const FieldValues& v, Rect* r, std::string* why) {
    // The edges are set in turn, so a bad third number leaves the new top and left behind. The
    // compilers pass a local struct and give it up on FALSE, so the half-set rectangle goes
    // nowhere.
    auto found = v.words.find("bounds");
    if (found == v.words.end()) return TRUE;
    const std::vector<std::string>& w = found->second;
    return Number16(w[0], &r->top, why) && Number16(w[1], &r->left, why) && Number16(w[2], &r->bottom, why) &&
           Number16(w[3], &r->right, why);
}

// Absent counts as success, which is how a default survives. ReadFields has already refused a text
// without a required field.
Boolean Field16(const FieldValues& v, const char* name, SInt16* out, std::string* why) {
    auto found = v.words.find(name);
    return found == v.words.end() || Number16(found->second[0], out, why);
}

Boolean FieldFlag(const FieldValues& v, const char* name, Boolean* out, std::string* why) {
    auto found = v.words.find(name);
    return found == v.words.end() || Flag(found->second[0], out, why);
}

Boolean Field32(const FieldValues& v, const char* name, UInt32* out, std::string* why) {
    auto found = v.words.find(name);
    return found == v.words.end() || Number32(found->second[0], out, why);
}

// Cannot fail, as ReadFields has already checked the length.
void FieldText(const FieldValues& v, const char* name, std::string* out) {
    auto found = v.texts.find(name);
    if (found != v.texts.end()) *out = found->second;
}

struct ItemKindName {
    const char* name;
    UInt8 kind;
};
// Names for the text form only, matched exactly and with case. DecodeItemList does not consult
// this table and passes on kinds that are not in it.
constexpr ItemKindName kItemKindNames[] = {
    {"user", UDialogResource::kUserItem},       {"button", UDialogResource::kButtonItem},
    {"check", UDialogResource::kCheckBoxItem},  {"radio", UDialogResource::kRadioItem},
    {"control", UDialogResource::kControlItem}, {"static", UDialogResource::kStaticTextItem},
    {"edit", UDialogResource::kEditTextItem},   {"icon", UDialogResource::kIconItem},
    {"picture", UDialogResource::kPictureItem},
};

// Item sizes are 16-bit: a rectangle upside down or too large for one is
// damage, not a pane of a wrapped size.
Boolean IsItemRectangle(const Rect& r) {
    // Edges of -32768 and 32767 are 65535 apart, so the difference needs 32 bits. Equal edges give
    // 0 and pass.
    const SInt32 width = SInt32(r.right) - r.left, height = SInt32(r.bottom) - r.top;
    return width >= 0 && height >= 0 && width <= 32767 && height <= 32767;
}

// Both ReadItemLine, which writes two bytes for these kinds, and DecodeItemList, which insists on
// two, ask here; a kind added to the test changes both.
Boolean HoldsResourceID(UInt8 kind) {
    return kind == UDialogResource::kControlItem || kind == UDialogResource::kIconItem ||
           kind == UDialogResource::kPictureItem;
}

// Splits the line at its first colon, so later colons belong to the data. "icon 10 20 42 52
// disabled: 128" becomes kind 32, not enabled, 32 by 32 pixels, with the data bytes 0x00 and 0x80.
// After FALSE the item may be partly filled; CompileItemList drops it.
Boolean ReadItemLine(const std::string& line, UDialogResource::Item* item, std::string* why) {
    const size_t colon = line.find(':');
    // Without a colon `colon` is npos, and substr takes the entire line.
    std::vector<std::string> words = Words(line.substr(0, colon));
    std::string data;
    const Boolean hasData = colon != std::string::npos;
    if (hasData) {
        data = line.substr(colon + 1);
        if (!data.empty() && IsBlank(data[0])) data.erase(0, 1);
    }
    const ItemKindName* kind = nullptr;
    for (const ItemKindName& k : kItemKindNames)
        if (!words.empty() && words[0] == k.name) kind = &k;
    // A line that begins with its colon has no words and matches no kind, so the reason then
    // quotes the line instead of words[0].
    if (!kind) {
        *why = "not an item kind: " + (words.empty() ? line : words[0]);
        return FALSE;
    }
    item->kind = kind->kind;
    // Taking the sixth word off leaves the five that the next test wants. Any other sixth word
    // stays and fails there.
    if (words.size() == 6 && words[5] == "disabled") {
        item->enabled = FALSE;
        words.pop_back();
    }
    if (words.size() != 5) {
        *why = "an item takes its kind, four numbers and \"disabled\": " + line;
        return FALSE;
    }
    if (!Number16(words[1], &item->bounds.top, why) || !Number16(words[2], &item->bounds.left, why) ||
        !Number16(words[3], &item->bounds.bottom, why) || !Number16(words[4], &item->bounds.right, why))
        return FALSE;
    if (!IsItemRectangle(item->bounds)) {
        *why = "an item rectangle upside down or over 32767 wide or high: " + line;
        return FALSE;
    }
    if (HoldsResourceID(item->kind)) {
        // Going through Words lets blanks surround the id. A missing colon or empty data gives no
        // words and is refused.
        const std::vector<std::string> id = Words(data);
        SInt16 number;
        if (id.size() != 1) {
            *why = "a " + std::string(kind->name) + " item needs one resource id: " + line;
            return FALSE;
        }
        if (!Number16(id[0], &number, why)) return FALSE;
        // The writer appends, so the data is emptied first to end at exactly two bytes.
        item->data.clear();
        RResourceWriter::Short(&item->data, UInt16(number));
        return TRUE;
    }
    if (item->kind == UDialogResource::kUserItem && !data.empty()) {
        *why = "a user item takes no data: " + line;
        return FALSE;
    }
    return ShortText(data, &item->data, why);
}

}  // namespace dialogres
}  // namespace

// ---- Stored forms.

SInt16 UDialogResource::Item::ResourceID() const {
    // Goes by the length of the data, not by the kind: a button titled "OK" would give a number
    // too, so ask only items that hold an id. Any other length gives 0.
    return data.size() == 2 ? SInt16(GetBE16(reinterpret_cast<const unsigned char*>(data.data()))) : 0;
}

Boolean UDialogResource::DecodeDialog(const void* bytes, size_t size, Dialog* dialog) {
    RResourceReader in(bytes, size);
    Dialog d;
    UInt8 visible, closeBox;
    // The || chain runs the reads in stored order and stops at the first that fails. Each Pass(1)
    // steps over the filler byte behind a flag; without it the fields that follow would shift.
    if (!in.Rectangle(&d.bounds) || !in.Signed(&d.procID) || !in.Byte(&visible) || !in.Pass(1) ||
        !in.Byte(&closeBox) || !in.Pass(1) || !in.Long(&d.refCon) || !in.Signed(&d.itemListID) || !in.String(&d.title))
        return FALSE;
    // Any byte but 0 counts as set. EncodeDialog writes 1, so decoding and encoding again need not
    // give back the same bytes.
    d.visible = visible != 0;
    d.closeBox = closeBox != 0;
    *dialog = d;
    return TRUE;
}

std::string UDialogResource::EncodeDialog(const Dialog& d) {
    std::string out;
    RResourceWriter::Rectangle(&out, d.bounds);
    RResourceWriter::Short(&out, UInt16(d.procID));
    // Flag and filler go out as one word: 0x0100 is a 1 byte followed by a 0 byte.
    RResourceWriter::Short(&out, d.visible ? 0x0100 : 0);
    RResourceWriter::Short(&out, d.closeBox ? 0x0100 : 0);
    RResourceWriter::Long(&out, d.refCon);
    RResourceWriter::Short(&out, UInt16(d.itemListID));
    RResourceWriter::String(&out, d.title);
    return out;
}

Boolean UDialogResource::DecodeItemList(const void* bytes, size_t size, std::vector<Item>* items) {
    RResourceReader in(bytes, size);
    SInt16 countLessOne;
    if (!in.Signed(&countLessOne) || countLessOne < -1) return FALSE;
    std::vector<Item> read;
    // The counter is wider than the count: for a stored 32767 it must reach 32768 to end the loop.
    // A stored -1 runs it no times.
    for (SInt32 i = 0; i <= countLessOne; ++i) {
        Item item;
        UInt8 type, length;
        if (!in.Pass(4) || !in.Rectangle(&item.bounds) || !in.Byte(&type) || !in.Byte(&length) ||
            !dialogres::IsItemRectangle(item.bounds))
            return FALSE;
        // The padded length must lie inside too, so the next item starts
        // where the list says it does.
        if (!in.Bytes(length, &item.data) || !in.Pass(length & 1)) return FALSE;
        // A type byte of 0x88 gives kind 8, static text, with enabled FALSE.
        item.kind = type & ~kItemDisabled;
        item.enabled = (type & kItemDisabled) == 0;
        if (dialogres::HoldsResourceID(item.kind) && length != 2) return FALSE;
        read.push_back(std::move(item));
    }
    *items = std::move(read);
    return TRUE;
}

std::string UDialogResource::EncodeItemList(const std::vector<Item>& items) {
    std::string out;
    // An empty list wraps to 0xFFFF, which the decoder reads as -1. The field has room for 32768
    // items; CompileItemList keeps to that, and other callers must as well.
    RResourceWriter::Short(&out, UInt16(items.size() - 1));
    for (const Item& item : items) {
        RResourceWriter::Long(&out, 0);
        RResourceWriter::Rectangle(&out, item.bounds);
        // The kind is masked so that a high bit left in it cannot contradict `enabled`.
        out.push_back(char(UInt8((item.kind & ~kItemDisabled) | (item.enabled ? 0 : kItemDisabled))));
        RResourceWriter::String(&out, item.data);
        // The count and each item's 14 fixed bytes are even, so the size is odd just when the data
        // length is. A first item with 3 bytes of data ends at 2 + 14 + 3 = 19 and is padded to
        // 20.
        if (out.size() & 1) out.push_back('\0');
    }
    return out;
}

Boolean UDialogResource::DecodeControl(const void* bytes, size_t size, Control* control) {
    RResourceReader in(bytes, size);
    Control c;
    UInt8 visible;
    // The maximum is stored ahead of the minimum; EncodeControl must keep the same order.
    if (!in.Rectangle(&c.bounds) || !in.Signed(&c.value) || !in.Byte(&visible) || !in.Pass(1) || !in.Signed(&c.max) ||
        !in.Signed(&c.min) || !in.Signed(&c.procID) || !in.Long(&c.refCon) || !in.String(&c.title))
        return FALSE;
    c.visible = visible != 0;
    *control = c;
    return TRUE;
}

std::string UDialogResource::EncodeControl(const Control& c) {
    std::string out;
    RResourceWriter::Rectangle(&out, c.bounds);
    RResourceWriter::Short(&out, UInt16(c.value));
    RResourceWriter::Short(&out, c.visible ? 0x0100 : 0);
    RResourceWriter::Short(&out, UInt16(c.max));
    RResourceWriter::Short(&out, UInt16(c.min));
    RResourceWriter::Short(&out, UInt16(c.procID));
    RResourceWriter::Long(&out, c.refCon);
    RResourceWriter::String(&out, c.title);
    return out;
}

Boolean UDialogResource::DecodeAlert(const void* bytes, size_t size, Alert* alert) {
    RResourceReader in(bytes, size);
    Alert a;
    if (!in.Rectangle(&a.bounds) || !in.Signed(&a.itemListID) || !in.Short(&a.stages)) return FALSE;
    *alert = a;
    return TRUE;
}

std::string UDialogResource::EncodeAlert(const Alert& a) {
    std::string out;
    RResourceWriter::Rectangle(&out, a.bounds);
    RResourceWriter::Short(&out, UInt16(a.itemListID));
    RResourceWriter::Short(&out, a.stages);
    return out;
}

Boolean UDialogResource::DecodeTabList(const void* bytes, size_t size, TabList* list) {
    RResourceReader in(bytes, size);
    TabList read;
    SInt16 count;
    // Zero tabs are accepted. The list grows as tabs are read, so a large count in a short
    // resource fails at the first tab that is not there.
    if (!in.Signed(&read.version) || !in.Signed(&count) || count < 0) return FALSE;
    for (SInt16 i = 0; i < count; ++i) {
        Tab tab;
        if (!in.Signed(&tab.iconID) || !in.String(&tab.title) || !in.Pass(6)) return FALSE;
        read.tabs.push_back(std::move(tab));
    }
    *list = std::move(read);
    return TRUE;
}

std::string UDialogResource::EncodeTabList(const TabList& list) {
    std::string out;
    RResourceWriter::Short(&out, UInt16(list.version));
    RResourceWriter::Short(&out, UInt16(list.tabs.size()));
    for (const Tab& tab : list.tabs) {
        RResourceWriter::Short(&out, UInt16(tab.iconID));
        RResourceWriter::String(&out, tab.title);
        // The six reserved bytes that the decoder passes over.
        RResourceWriter::Long(&out, 0);
        RResourceWriter::Short(&out, 0);
    }
    return out;
}

// ---- Text forms.

Boolean UDialogResource::CompileDialog(const std::string& text, std::string* bytes, std::string* why) {
    dialogres::FieldValues v;
    Dialog d;
    // A new field needs both an entry in this table and a conversion in the chain below; with the
    // entry alone it would be accepted and then ignored.
    if (!dialogres::ReadFields(text,
                               {{"bounds", 4, TRUE},
                                {"items", 1, TRUE},
                                {"proc", 1, FALSE},
                                {"visible", 1, FALSE},
                                {"closebox", 1, FALSE},
                                {"refcon", 1, FALSE},
                                {"title", 0, FALSE}},
                               &v, why) ||
        !dialogres::FieldRect(v, &d.bounds, why) || !dialogres::Field16(v, "items", &d.itemListID, why) ||
        !dialogres::Field16(v, "proc", &d.procID, why) || !dialogres::FieldFlag(v, "visible", &d.visible, why) ||
        !dialogres::FieldFlag(v, "closebox", &d.closeBox, why) || !dialogres::Field32(v, "refcon", &d.refCon, why))
        return FALSE;
    dialogres::FieldText(v, "title", &d.title);
    *bytes = EncodeDialog(d);
    return TRUE;
}

Boolean UDialogResource::CompileItemList(const std::string& text, std::string* bytes, std::string* why) {
    std::vector<Item> items;
    for (const std::string& line : RResourceReader::TextLines(text)) {
        if (dialogres::IsSkipped(line)) continue;
        Item item;
        if (!dialogres::ReadItemLine(line, &item, why)) return FALSE;
        // Tested before adding, so 32768 items pass; their count less one is 32767, the highest a
        // signed 16-bit field holds.
        if (items.size() == 32768) {
            *why = "more than 32768 items";
            return FALSE;
        }
        items.push_back(std::move(item));
    }
    *bytes = EncodeItemList(items);
    return TRUE;
}

Boolean UDialogResource::CompileControl(const std::string& text, std::string* bytes, std::string* why) {
    dialogres::FieldValues v;
    Control c;
    // Value, min and max are each checked for their 16-bit range but not against one another.
    if (!dialogres::ReadFields(text,
                               {{"bounds", 4, TRUE},
                                {"proc", 1, TRUE},
                                {"value", 1, FALSE},
                                {"visible", 1, FALSE},
                                {"min", 1, FALSE},
                                {"max", 1, FALSE},
                                {"refcon", 1, FALSE},
                                {"title", 0, FALSE}},
                               &v, why) ||
        !dialogres::FieldRect(v, &c.bounds, why) || !dialogres::Field16(v, "proc", &c.procID, why) ||
        !dialogres::Field16(v, "value", &c.value, why) || !dialogres::FieldFlag(v, "visible", &c.visible, why) ||
        !dialogres::Field16(v, "min", &c.min, why) || !dialogres::Field16(v, "max", &c.max, why) ||
        !dialogres::Field32(v, "refcon", &c.refCon, why))
        return FALSE;
    dialogres::FieldText(v, "title", &c.title);
    *bytes = EncodeControl(c);
    return TRUE;
}

Boolean UDialogResource::CompileAlert(const std::string& text, std::string* bytes, std::string* why) {
    dialogres::FieldValues v;
    Alert a;
    if (!dialogres::ReadFields(text, {{"bounds", 4, TRUE}, {"items", 1, TRUE}, {"stages", 1, FALSE}}, &v, why) ||
        !dialogres::FieldRect(v, &a.bounds, why) || !dialogres::Field16(v, "items", &a.itemListID, why))
        return FALSE;
    // Field16 would stop at 32767, while this word is unsigned and may go up to 0xFFFF. An absent
    // field leaves 0.
    auto found = v.words.find("stages");
    long long stages = 0;
    if (found != v.words.end() && !dialogres::ParseNumber(found->second[0], 0, 0xFFFF, &stages, why, "16-bit word"))
        return FALSE;
    a.stages = UInt16(stages);
    *bytes = EncodeAlert(a);
    return TRUE;
}

Boolean UDialogResource::CompileTabList(const std::string& text, std::string* bytes, std::string* why) {
    TabList list;
    // The version line may stand before, between or after the tabs; without one the version stays
    // 0.
    Boolean versionSeen = FALSE;
    for (const std::string& line : RResourceReader::TextLines(text)) {
        if (dialogres::IsSkipped(line)) continue;
        std::vector<std::string> words = dialogres::Words(line);
        // Keeps words[0] valid; such a line then fails the "tab" test below.
        if (words.empty()) words.push_back(line);  // only white space other than blanks
        if (words[0] == "version") {
            if (versionSeen) {
                *why = "the field version twice";
                return FALSE;
            }
            versionSeen = TRUE;
            if (words.size() != 2) {
                *why = "the field version takes 1 number(s)";
                return FALSE;
            }
            if (!dialogres::Number16(words[1], &list.version, why)) return FALSE;
            continue;
        }
        if (words[0] != "tab" || words.size() < 2) {
            *why = "a tab line is \"tab <icon id> <title>\": " + line;
            return FALSE;
        }
        Tab tab;
        if (!dialogres::Number16(words[1], &tab.iconID, why)) return FALSE;
        // The title is the rest of the line after the id and one blank.
        size_t at = line.find("tab") + 3;
        while (dialogres::IsBlank(line[at])) ++at;
        // In "tab 128 General" `at` goes from 3 to 4 over the blank, here to 7, and then to 8,
        // where the title starts. Further blanks would be part of the title.
        at += words[1].size();
        // With nothing after the id `at` is the line's length, and substr gives an empty title.
        if (at < line.size()) ++at;
        if (!dialogres::ShortText(line.substr(at), &tab.title, why)) return FALSE;
        // The stored count is signed, and DecodeTabList refuses a negative one.
        if (list.tabs.size() == 32767) {
            *why = "more than 32767 tabs";
            return FALSE;
        }
        list.tabs.push_back(std::move(tab));
    }
    *bytes = EncodeTabList(list);
    return TRUE;
}
