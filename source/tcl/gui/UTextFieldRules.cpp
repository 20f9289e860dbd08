/*
 * Checks and edits texts held as length-prefixed strings, and hands back a value, an item number
 * or an action that the field then carries out. An item from CheckInteger goes with its p1 and p2
 * into GetMessage or ShowMessage, which put them into the pattern. Digits are added up in 64 bits,
 * so a number too large is noticed before it can wrap. The password routines change the real text
 * while the field shows masks, so keys and pastes must pass through them for the two to stay in
 * step.
 */
#include "UTextFieldRules.h"

#include <algorithm>
#include <cstring>

#include "RGrep.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XPlatform.h"
#include "XString.h"

namespace {

// Appends bytes to a length-prefixed string, cut at 255.
void FieldRulesAppend(unsigned char* text, const unsigned char* bytes, size_t len) {
    // The room left bounds the copy, so the length byte cannot wrap: a text of 250 bytes given 10
    // more takes 5.
    size_t n = std::min<size_t>(len, 255 - text[0]);
    memcpy(text + 1 + text[0], bytes, n);
    text[0] = UInt8(text[0] + n);
}

// The digits of a memory as a number, saturating above 0xFFFFFFFF (so
// that a long run of digits cannot wrap into range).
UInt64 FieldRulesDigitsValue(const unsigned char* digits) {
    UInt64 value = 0;
    for (SInt32 i = 1; i <= digits[0]; ++i) {
        value = value * 10 + UInt64(digits[i] - '0');
        // Leaving here keeps value within 32 bits before each multiplication, so the 64-bit
        // arithmetic cannot overflow. The number returned lies above both limits the callers test,
        // 65535 and 32.
        if (value > 0xFFFFFFFFull) return 0x100000000ull;
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------- messages

void UTextFieldRules::GetMessage(SInt16 listID, SInt16 item, const unsigned char* p1, const unsigned char* p2,
                                 unsigned char* message) {
    // The length must be zero before the first append, which reads it. As this empties the buffer,
    // message must not be the same string as p1 or p2.
    message[0] = 0;
    Str255 pattern;
    UResource::GetIndString(pattern, listID, item);
    // Only the pattern is scanned, so a "^0" inside a parameter is copied as typed and not
    // replaced again. A '^' at the end, or before any other character, is copied too.
    for (SInt32 i = 1; i <= pattern[0]; ++i) {
        if (pattern[i] == '^' && i < pattern[0] && (pattern[i + 1] == '0' || pattern[i + 1] == '1')) {
            const unsigned char* param = pattern[i + 1] == '0' ? p1 : p2;
            if (param) FieldRulesAppend(message, param + 1, param[0]);
            ++i;
        } else {
            FieldRulesAppend(message, pattern + i, 1);
        }
    }
}

void UTextFieldRules::ShowMessage(SInt16 kind, SInt16 listID, SInt16 item, const unsigned char* p1,
                                  const unsigned char* p2) {
    Str255 message;
    GetMessage(listID, item, p1, p2, message);
    UStandardAlert::SetAlertStrings(message);
    UStandardAlert::CustomAlert(kind);
}

// ---------------------------------------------------------------- any field

Boolean UTextFieldRules::IsDialogKey(UInt8 ch, UInt8 keyCode) {
    enum : UInt8 { kEscapeKeyCode = 0x35 };
    // Character 27 alone does not decide, since Clear types it as well; the key code tells the two
    // apart.
    return ch == 3 || ch == 9 || ch == 13 || (ch == 27 && keyCode == kEscapeKeyCode);
}

SInt16 UTextFieldRules::CheckConstraints(SInt32 length, Boolean required, SInt32 maxLength) {
    if (required && length == 0) return kRequiredItem;
    if (length > maxLength) return kTooLongItem;
    return 0;
}

// ---------------------------------------------------------------- integers

void UTextFieldRules::ConvertToInteger(const unsigned char* text, const IntegerRule& rule, SInt32* value,
                                       Boolean* ok) {
    if (text[0] == 0) {
        *ok = !rule.required;
        *value = rule.defaultValue;
        return;
    }
    // Index 0 is the length byte, so the characters start at 1.
    SInt32 i = 1;
    const Boolean negative = text[1] == '-';
    if (negative) ++i;
    UInt32 accumulated = 0;
    *ok = i <= text[0];  // "-" alone is no number
    for (; i <= text[0]; ++i) {
        const UInt8 c = text[i];
        if (c < '0' || c > '9') {
            *ok = FALSE;
            break;
        }
        // Widened before multiplying, so the test below sees the true result. For "4294967296" the
        // last step gives 4294967296, which is refused, and accumulated stays at 429496729.
        const UInt64 next = UInt64(accumulated) * 10 + UInt64(c - '0');
        if (next > 0xFFFFFFFFull) {
            *ok = FALSE;
            break;
        }
        accumulated = UInt32(next);
    }
    // Negated as an unsigned number: "-4294967295" is 1, as the 32-bit
    // arithmetic the fields have always used gives.
    *value = SInt32(negative ? 0u - accumulated : accumulated);
}

void UTextFieldRules::ConvertToString(SInt32 value, const IntegerRule& rule, unsigned char* text) {
    // The number is kept in a signed variable either way; in an unsigned field a stored -1 is
    // written as 4294967295, which ConvertToInteger reads back as -1.
    if (rule.maximum == -1)
        UString::Printf(text, "%lu", UInt32(value));
    else
        UString::Printf(text, "%ld", value);
}

SInt16 UTextFieldRules::CheckInteger(const unsigned char* text, const IntegerRule& rule, SInt32 maxLength,
                                     unsigned char* p1, unsigned char* p2) {
    // Emptied first, so the parameters hold text only when kOutOfRangeItem is returned. Both
    // pointers must be given.
    p1[0] = p2[0] = 0;
    if (SInt16 item = CheckConstraints(text[0], rule.required, maxLength)) return item;
    SInt32 value;
    Boolean ok;
    ConvertToInteger(text, rule, &value, &ok);
    // What is no number at all says so, range or not ("-" in a field of
    // 1 to 10); a number outside the range names the range.
    if (!ok) return kNotIntegerItem;
    // The -1 must be tested before the bounds, because as an ordinary maximum it would turn away 0
    // and every positive value. An empty text that is not required arrives here as
    // rule.defaultValue, so that default has to lie within the range.
    if (rule.maximum == -1 || (value >= rule.minimum && value <= rule.maximum)) return 0;
    if (!rule.hasRange) return kNotIntegerItem;
    ConvertToString(rule.minimum, rule, p1);
    ConvertToString(rule.maximum, rule, p2);
    return kOutOfRangeItem;
}

Boolean UTextFieldRules::IsIntegerKey(UInt8 ch, Boolean command) {
    return command || (ch >= '0' && ch <= '9') || ch == '-' || ch == 3 || ch == 8 || ch == 9 || ch == 13 || ch == 27;
}

// ---------------------------------------------------------------- network numbers

UTextFieldRules::NetworkText UTextFieldRules::ReadNetworkText(const unsigned char* text) {
    NetworkText result;
    RGrep single("^(#+)$", TRUE);
    // No blanks are allowed around a single number, unlike in the range form below. An empty text
    // matches none of the patterns and ends as kNotNetwork.
    if (single.FindMatchInStr(text, 1)) {
        single.GetMemoryString(1, result.bad);
        const UInt64 n = FieldRulesDigitsValue(result.bad);
        if (n > 0xFFFF) {
            result.form = NetworkText::kBadATNumber;
            return result;
        }
        result.form = NetworkText::kAppleTalk;
        result.low = result.high = UInt32(n);
        // bad served as the buffer for the digits; it is emptied again because it has a meaning
        // only in the failing forms.
        result.bad[0] = 0;
        return result;
    }
    RGrep range("^ *(#+) *- *(#+) *$", TRUE);
    if (range.FindMatchInStr(text, 1)) {
        Str255 lowDigits, highDigits;
        range.GetMemoryString(1, lowDigits);
        range.GetMemoryString(2, highDigits);
        const UInt64 low = FieldRulesDigitsValue(lowDigits);
        const UInt64 high = FieldRulesDigitsValue(highDigits);
        if (low > 0xFFFF || high > 0xFFFF) {
            result.form = NetworkText::kBadATNumber;
            // When both numbers are too large, the first one is reported.
            UString::CopyPString(low > 0xFFFF ? lowDigits : highDigits, result.bad);
            return result;
        }
        // A high number of 0 means the low network alone; any other high
        // number below the low one is no range, and must not reach the
        // network number, which takes only ordered ranges.
        if (high != 0 && high < low) {
            // "5-3" ends here with "5" and "3" kept as typed, while "5-0" goes on below as low 5
            // and high 0.
            result.form = NetworkText::kReversedRange;
            UString::CopyPString(lowDigits, result.bad);
            UString::CopyPString(highDigits, result.bad2);
            return result;
        }
        result.form = NetworkText::kAppleTalk;
        result.low = UInt32(low);
        result.high = UInt32(high);
        return result;
    }
    RGrep subnet("^([^@/,;% ]+)/(#+)$", TRUE);
    if (subnet.FindMatchInStr(text, 1)) {
        Str255 host, bitsDigits;
        subnet.GetMemoryString(1, host);
        subnet.GetMemoryString(2, bitsDigits);
        // "12/34" is an AppleTalk device address, not a subnet.
        if (!RGrep("^#+$", TRUE).FindMatchInStr(host, 1)) {
            const UInt64 bits = FieldRulesDigitsValue(bitsDigits);
            if (bits > 32) {
                result.form = NetworkText::kBadSubnetBits;
                UString::CopyPString(bitsDigits, result.bad);
                return result;
            }
            result.form = NetworkText::kIPSubnet;
            result.bits = SInt32(bits);
            UString::CopyPString(host, result.host);
            return result;
        }
    }
    // Reached with form still kNotNetwork, by a host name or by "12/34", whose host was all
    // digits.
    return result;
}

// ---------------------------------------------------------------- passwords

Boolean UTextFieldRules::IsPasswordChar(UInt8 ch) { return ch >= 32 && ch != 127; }

void UTextFieldRules::InsertChar(unsigned char* real, SInt32 offset, UInt8 ch) {
    // This test must come before the move: with 254 characters at most, the tail shifted by one
    // still ends within the 256 bytes that real must have.
    if (real[0] >= kMaxPasswordLength) return;
    const SInt32 at = std::clamp<SInt32>(offset, 0, real[0]);
    memmove(real + 1 + at + 1, real + 1 + at, size_t(real[0] - at));
    real[1 + at] = ch;
    ++real[0];
}

void UTextFieldRules::DeleteChar(unsigned char* real, SInt32 start, SInt32 end) {
    start = std::clamp<SInt32>(start, 0, real[0]);
    // Clamped against the start already clamped, so a reversed selection becomes an empty one and
    // removes nothing.
    end = std::clamp<SInt32>(end, start, real[0]);
    if (end == start) return;
    // The ranges may overlap, hence memmove. Removing 1..3 from "abcdef" moves "def" down behind
    // "a" and leaves "adef", length 4.
    memmove(real + 1 + start, real + 1 + end, size_t(real[0] - end));
    real[0] = UInt8(real[0] - (end - start));
}

UTextFieldRules::PasswordAction UTextFieldRules::EditPassword(unsigned char* real, SInt32 start, SInt32 end,
                                                              UInt8 ch, Boolean command) {
    if (command || ch == 3 || ch == 9 || ch == 10 || ch == 13 || ch == 27) return kPasswordToField;
    // The real text is changed here and the key still goes to the field, which removes its own
    // masks. That is why the selection has to be the one from before the key. With the caret at 0
    // and nothing selected, the real text stays as it is.
    if (ch == 8) {
        if (start < end)
            DeleteChar(real, start, end);
        else if (start > 0)
            DeleteChar(real, start - 1, start);
        return kPasswordToField;
    }
    if (!IsPasswordChar(ch)) return kPasswordIgnore;
    const SInt32 selected = std::clamp<SInt32>(end, 0, real[0]) - std::clamp<SInt32>(start, 0, real[0]);
    // Room is judged before anything is deleted, so a refused key leaves the selection intact. A
    // full text of 255 with 2 selected counts as 253 and takes the key; with nothing selected it
    // is refused.
    if (real[0] - std::max<SInt32>(selected, 0) >= kMaxPasswordLength) return kPasswordIgnore;
    DeleteChar(real, start, end);
    InsertChar(real, start, ch);
    return kPasswordTypeMask;
}

SInt32 UTextFieldRules::PastePassword(unsigned char* real, SInt32 start, SInt32 end, const unsigned char* bytes,
                                      SInt32 length) {
    // The selection goes even when none of the pasted bytes is printable; the count is then 0.
    DeleteChar(real, start, end);
    SInt32 at = std::clamp<SInt32>(start, 0, real[0]);
    SInt32 count = 0;
    // The room is tested again for each byte, as skipped bytes use none. With 254 characters held,
    // pasting "ab" puts in "a" and answers 1.
    for (SInt32 i = 0; i < length && real[0] < kMaxPasswordLength; ++i) {
        if (!IsPasswordChar(bytes[i])) continue;
        InsertChar(real, at++, bytes[i]);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------- paths

SInt32 UTextFieldRules::GetFullPathText(const XFile& file, std::string* text) {
    XString path(256);
    file.GetFullPath(&path);
    text->clear();
    const char* bytes = path.GetCStr();
    const SInt32 length = SInt32(path.GetLength());
    Boolean whole = TRUE;
    // In pieces the converter takes (at most 255 characters), each ending
    // on a character's first byte so no sequence is split.
    for (SInt32 at = 0; at < length;) {
        SInt32 end = std::min(length, at + 200);
        while (end < length && (UInt8(bytes[end]) & 0xC0) == 0x80) --end;
        Str255 piece;
        // A piece that fails does not stop the loop; whatever piece holds is appended, so text may
        // be filled even when an error is returned.
        if (!UString::UTF8ToMacRoman(bytes + at, end - at, piece)) whole = FALSE;
        text->append(reinterpret_cast<const char*>(piece + 1), piece[0]);
        at = end;
    }
    // Tested before existence, so kPathNotShownErr says nothing about whether the file is there.
    if (!whole) return kPathNotShownErr;
    return file.Exists() ? 0 : kErrFileNotFound;
}

void UTextFieldRules::GetPathDisplay(const XFile* file, std::string* text) {
    if (file == nullptr || !file->IsValid()) {
        *text = "(none selected)";
        return;
    }
    const SInt32 err = GetFullPathText(*file, text);
    // A missing file still has a complete path to show, such as one yet to be created, so it
    // counts as success here.
    if (err == 0 || err == kErrFileNotFound) return;
    if (gDebug) gDebug->Printf("FSpGetFullPath() returned err = %d\r", err);
    Str255 name;
    // From here the name alone replaces whatever GetFullPathText left in text.
    file->GetName(name);
    Str255 shown;
    UString::UTF8ToMacRoman(name + 1, name[0], shown);
    *text = "??" + std::string(reinterpret_cast<const char*>(shown + 1), shown[0]);
}

Boolean UTextFieldRules::ReadDroppedPath(const void* bytes, SInt32 size, XFile* file) {
    // The size is checked first, because path[0] and the search below need at least one readable
    // byte.
    if (bytes == nullptr || size < 1 || size > kMaxDroppedPath) return FALSE;
    const char* path = static_cast<const char*>(bytes);
    if (path[0] != '/' || memchr(path, 0, size_t(size)) != nullptr) return FALSE;
    // The dropped bytes carry no terminator, so the string copy supplies one. As a NUL inside was
    // refused above, the path cannot be cut short here.
    file->SpecifyFile(std::string(path, size_t(size)).c_str());
    return TRUE;
}

Boolean UTextFieldRules::AcceptsDroppedType(OSType accepted) { return accepted == 0 || accepted == FourCC("****"); }
