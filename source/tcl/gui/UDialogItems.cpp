/*
 * Reads dialog and item list resources into plain records, and item texts into instructions for
 * making panes. ReadItemList numbers the decoded items. The text of an overloaded one, less its
 * "@", goes to ParseOverloaded, which tries the generic dialogs' names and hands anything else to
 * ParseBaseOverloaded; both walk the text with CollectUntil, passing one position from field to
 * field. For the making step, NewPaneByName creates the object and WithPlacedTemplate lends it a
 * view template that holds the item's size and place.
 */
#include "UDialogItems.h"

#include <cstring>

#include "CGenericApp.h"
#include "CPane.h"
#include "SKHandleLock.h"
#include "UDialogResource.h"
#include "UResource.h"
#include "XByteOrder.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// The 16-bit words of a view template that place the pane, and how much of
// the template is saved around a placed use.
constexpr SInt32 kDialogItemsPlaceOffset = 6;
constexpr SInt32 kDialogItemsSavedBytes = 22;

// The platform's string-to-number over a length-prefixed text: an optional
// sign, then digits up to the first other character, wrapping at 32 bits.
SInt32 DialogItemsNumber(const unsigned char* text) {
    // Byte 0 is the length, so the characters run from 1 to text[0]. "-12x" gives -12; an empty
    // text or one that starts with a letter gives 0.
    SInt16 at = 1;
    Boolean negative = FALSE;
    if (at <= text[0] && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    UInt32 n = 0;
    // Unsigned arithmetic makes the wrap well defined, where signed overflow would not be:
    // "4294967297" ends as 1.
    for (; at <= text[0] && text[at] >= '0' && text[at] <= '9'; ++at) n = n * 10 + UInt32(text[at] - '0');
    return SInt32(negative ? 0u - n : n);
}

// Folds only A to Z, whatever the locale. The lengths must agree, so a caller wanting a prefix
// match passes the prefix's length.
Boolean DialogItemsSameLetters(const unsigned char* text, size_t length, const char* name) {
    if (strlen(name) != length) return FALSE;
    for (size_t i = 0; i < length; ++i) {
        unsigned char a = text[i], b = UInt8(name[i]);
        if (a >= 'A' && a <= 'Z') a = UInt8(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = UInt8(b - 'A' + 'a');
        if (a != b) return FALSE;
    }
    return TRUE;
}

// The generic dialogs' named panes; F: follows the enclosure's top left.
struct DialogItemsNamedPane {
    const char* name;
    Boolean followsTopLeft;
};
// Names here must match the whole item text. "BevelButton" stays outside because it matches as a
// prefix, with its title and command after it.
constexpr DialogItemsNamedPane kDialogItemsNamedPanes[] = {
    {"DLOGPane", FALSE},       {"DoubleLine", FALSE},      {"MiniArrowPane", TRUE}, {"ColorChoicePane", TRUE},
    {"ProgressBar", TRUE},     {"GenericICONPane", TRUE},  {"NumericBox", TRUE},    {"PasswordText", TRUE},
    {"RadioGroupPane", FALSE}, {"GenericHelpText", FALSE},  {"ScrollPane", FALSE},   {"AddressText", TRUE},
};
constexpr const char* kDialogItemsBevelButton = "BevelButton";

}  // namespace

// ---------------------------------------------------------------------------
// Items

Boolean UDialogItems::Item::IsOverloaded() const {
    return (kind == UDialogResource::kStaticTextItem || kind == UDialogResource::kEditTextItem) && text[0] > 0 &&
           text[1] == '@';
}

UDialogResource::Dialog UDialogItems::ReadDialogTemplate(SInt16 dlogID) {
    Handle h = UResource::GetDLOGResource(dlogID);
    if (!h) XThrow(kErrResNotFound);
    UDialogResource::Dialog dialog;
    SKHandleLock lock(h);
    if (!UDialogResource::DecodeDialog(*h, size_t(XGetHandleSize(h)), &dialog)) XThrow(kErrResNotFound);
    return dialog;
}

void UDialogItems::DialogTitle(const UDialogResource::Dialog& dialog, unsigned char* title) {
    title[0] = UInt8(dialog.title.size() > 255 ? 255 : dialog.title.size());
    memcpy(title + 1, dialog.title.data(), title[0]);
}

std::vector<UDialogItems::Item> UDialogItems::ReadItemList(SInt16 ditlID, SInt32 idOffset) {
    Handle h = UResource::GetDITLResource(ditlID);
    if (!h) XThrow(kErrResNotFound);
    return ReadItemList(h, idOffset);
}

std::vector<UDialogItems::Item> UDialogItems::ReadItemList(Handle itemList, SInt32 idOffset) {
    if (!itemList) XThrow(kErrResNotFound);
    std::vector<UDialogResource::Item> stored;
    {
        SKHandleLock lock(itemList);
        if (!UDialogResource::DecodeItemList(*itemList, size_t(XGetHandleSize(itemList)), &stored))
            XThrow(kErrResNotFound);
    }
    std::vector<Item> items;
    items.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const UDialogResource::Item& s = stored[i];
        Item item;
        // With an offset of 100 the first item is 101. Each stored item yields one entry, whatever
        // its kind, so later numbers do not shift.
        item.paneID = idOffset + SInt32(i) + 1;
        item.kind = s.kind;
        item.wantsClicks = s.enabled;
        item.bounds = s.bounds;
        if (s.kind == UDialogResource::kControlItem || s.kind == UDialogResource::kIconItem ||
            s.kind == UDialogResource::kPictureItem) {
            item.resourceID = s.ResourceID();
        } else {
            item.text[0] = UInt8(s.data.size());
            memcpy(item.text + 1, s.data.data(), s.data.size());
        }
        items.push_back(item);
    }
    return items;
}

// ---------------------------------------------------------------------------
// Overloaded items

void UDialogItems::CollectUntil(unsigned char stop, const unsigned char* src, SInt16* pos, unsigned char* dst) {
    dst[0] = 0;
    while (*pos <= src[0] && src[*pos] != stop) dst[++dst[0]] = src[(*pos)++];
    // At the end of the text the position steps back onto the last character. Callers add 1 to
    // pass the stop character, and here that same step lands just past the end, so the next field
    // is empty: for "#1" the position goes 2, 3, back to 2, then 3.
    if (*pos > src[0]) *pos = src[0];
}

UDialogItems::Overloaded UDialogItems::ParseOverloaded(const unsigned char* text) {
    Overloaded o;
    if (text[0] == 0) return o;
    const size_t bevel = strlen(kDialogItemsBevelButton);
    if (text[0] >= bevel && DialogItemsSameLetters(text + 1, bevel, kDialogItemsBevelButton)) {
        o.kind = kNamedPane;
        o.name = kDialogItemsBevelButton;
        o.followsTopLeft = TRUE;
        // "BevelButton#title#command": the fields after the first "#".
        SInt16 pos = 1;
        // With "BevelButton#OK#5" the first pass stops at the "#" in position 12 and its field is
        // dropped; the next two give the title "OK" and the command 5. Missing fields give an
        // empty title and command 0.
        Str255 field;
        CollectUntil('#', text, &pos, field);
        pos += 1;
        CollectUntil('#', text, &pos, o.title);
        pos += 1;
        CollectUntil('#', text, &pos, field);
        o.command = DialogItemsNumber(field);
        return o;
    }
    for (const DialogItemsNamedPane& named : kDialogItemsNamedPanes)
        if (DialogItemsSameLetters(text + 1, text[0], named.name)) {
            o.kind = kNamedPane;
            o.name = named.name;
            o.followsTopLeft = named.followsTopLeft;
            return o;
        }
    return ParseBaseOverloaded(text);
}

UDialogItems::Overloaded UDialogItems::ParseBaseOverloaded(const unsigned char* text) {
    Overloaded o;
    if (text[0] == 0) return o;
    Str255 field;
    SInt16 pos = 2;
    switch (text[1]) {
        case '$': {
            CollectUntil('$', text, &pos, field);
            // The kind is set last in this case, so both early returns still say kNoPane.
            if (field[0] == 0) return o;
            std::string className(reinterpret_cast<const char*>(field + 1), field[0]);
            pos += 1;
            CollectUntil('$', text, &pos, field);
            // The type must be exactly four characters, as they are read as one big-endian 32-bit
            // value.
            if (field[0] != 4) return o;
            o.templateType = GetBE32(field + 1);
            pos += 1;
            CollectUntil(' ', text, &pos, field);
            // Keeps the low 16 bits, so "130" is 130 and "65535" becomes -1.
            o.templateID = SInt16(UInt16(UInt32(DialogItemsNumber(field)) & 0xFFFF));
            o.className = className;
            o.kind = kClassPane;
            return o;
        }
        case '#':
            o.kind = kIntegerField;
            CollectUntil('#', text, &pos, field);
            // An empty field keeps the default bound: "#1#10" gives 1 to 10, while "##10" sets
            // only the maximum.
            if (field[0] > 0) o.min = DialogItemsNumber(field);
            pos += 1;
            CollectUntil('#', text, &pos, field);
            if (field[0] > 0) o.max = DialogItemsNumber(field);
            return o;
        case '!':
            o.kind = kTextField;
            // A second "!" makes the field required: "!!20" is required, "!20" is not, and "!"
            // alone keeps the default length.
            if (pos <= text[0] && text[pos] == '!') {
                o.required = TRUE;
                ++pos;
            }
            CollectUntil(' ', text, &pos, field);
            if (field[0] > 0) o.maxLength = DialogItemsNumber(field);
            return o;
        default:
            // Matters only for a direct call: ParseOverloaded finds this name in its table first.
            if (DialogItemsSameLetters(text + 1, text[0], "RadioGroupPane")) {
                o.kind = kNamedPane;
                o.name = "RadioGroupPane";
            }
            return o;
    }
}

CPane* UDialogItems::NewPaneByName(const std::string& className) {
    CObject* made = CGenericApp::new_by_name(className.c_str());
    if (!made) XThrow(kErrParam);
    // A class known by name need not be a pane. The cast tells the two apart, and an object of the
    // wrong class is given up before the throw.
    CPane* pane = dynamic_cast<CPane*>(made);
    if (!pane) {
        // Made but never initialised: nothing of it needs more than this.
        CObject::ForgetCObject(&made);
        XThrow(kErrParam);
    }
    return pane;
}

void UDialogItems::WithPlacedTemplate(ResType type, SInt16 id, SInt16 width, SInt16 height, SInt16 left, SInt16 top,
                                      const std::function<void()>& make) {
    Handle h = UResource::GetMutableResource(type, id);  // -192 when missing
    // Checked before anything is copied or written, as both would run past a shorter block.
    if (XGetHandleSize(h) < kDialogItemsSavedBytes) XThrow(kErrResNotFound);
    // Puts the saved bytes back however the scope ends.
    struct Restorer {
        Handle h;
        unsigned char saved[kDialogItemsSavedBytes];
        // Goes through the handle again rather than a kept pointer, as the block may have moved
        // during make. Nested uses of one template unwind in reverse order, so the outer call
        // still ends with its original bytes.
        ~Restorer() { memcpy(*h, saved, sizeof saved); }
    } restorer{h, {}};
    memcpy(restorer.saved, *h, sizeof restorer.saved);
    unsigned char* words = reinterpret_cast<unsigned char*>(*h) + kDialogItemsPlaceOffset;
    PutBE16(words, UInt16(width));
    PutBE16(words + 2, UInt16(height));
    PutBE16(words + 4, UInt16(left));
    PutBE16(words + 6, UInt16(top));
    make();
}

// ---------------------------------------------------------------------------
// Title markers

UDialogItems::TitleStyle UDialogItems::ParseTextStyle(const unsigned char* text, SInt16 font, SInt16 size) {
    TitleStyle style;
    style.font = font;
    style.size = size;
    SInt16 end = text[0];
    // "Name&_" takes "_", then "&", and stops at "e" with end at 4. When both "`" and "~" are
    // present the leftmost wins, being read last. A text of markers alone ends up empty.
    for (; end > 0; --end) {
        const unsigned char c = text[end];
        if (c == '&') {
            style.face = SInt16(style.face | bold);
        } else if (c == '_') {
            style.face = SInt16(style.face | underline);
        } else if (c == ']') {
            style.alignCmd = 40;
        } else if (c == '`') {
            style.font = 3;
            style.size = 9;
        } else if (c == '~') {
            style.font = 0;
            style.size = 12;
        } else {
            break;
        }
    }
    style.text[0] = UInt8(end);
    memcpy(style.text + 1, text + 1, size_t(end));
    return style;
}
