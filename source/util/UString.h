// String functions over the system's two string forms.
//
// A length-prefixed string (the letter P in a name) holds its length 0..255
// in byte 0 and its text behind it; a buffer for one is 256 bytes and no
// function ever makes one longer than 255: appends, concatenations and
// formatted writes drop what does not fit, without error. A NUL-terminated
// string (the letter C) is bounded by the caller's buffer unless a `maxlen`
// is named. A byte range is a pointer and a length with 0-based positions.
//
// A string handle holds one length-prefixed string, length byte included; a
// text handle holds bare text. A NULL handle stands for an empty string.
// Every function that reads a handle's text locks it while it does.
//
// Character classes never depend on a locale: white space is 0x09-0x0D and
// 0x20, control characters 0x00-0x1F and 0x7F, and ignoring case folds the
// ASCII letters only (bytes 0x80-0xFF compare exactly).
#pragma once

#include <string>

#include "UPrintf.h"
#include "UScanf.h"
#include "XTypes.h"

class UString {
public:
    // Copying and converting between the forms.
    static void CopyPString(const unsigned char* src, unsigned char* dest);
    static void CopyPString(const unsigned char* src, unsigned char* dest, SInt32 maxlen);
    static void CopyCString(const char* src, char* dest);
    // Always stores a NUL at dest[maxlen]: dest holds maxlen + 1 bytes.
    static void CopyCString(const char* src, char* dest, SInt32 maxlen);
    static void CopyPStringToC(const unsigned char* srcP, char* destC);
    static void PtoCcopy(const unsigned char* srcP, char* destC);
    static void CopyCStringToP(const char* srcC, unsigned char* destP, SInt32 maxlen);
    static void CtoPcopy(const char* srcC, unsigned char* destP);
    static void CtoPcopy(const char* srcC, SInt32 len, unsigned char* destP);
    static void CopyFromVoidPtr(const void* src, SInt32 len, unsigned char* destP);
    // Between a length-prefixed string and a std::string; the copy into
    // the length-prefixed form keeps its first 255 bytes.
    static std::string PToStd(const unsigned char* srcP) {
        return std::string(reinterpret_cast<const char*>(srcP + 1), srcP[0]);
    }
    static void StdToP(const std::string& src, unsigned char* destP) {
        CopyFromVoidPtr(src.data(), SInt32(src.size() < 255 ? src.size() : 255), destP);
    }
    // Text only: no length byte and no terminator.
    static void CopyToVoidPtr(const unsigned char* srcP, void* dest, SInt32 maxlen);
    // In place; each returns the same buffer seen in its new form.
    static unsigned char* ConvertCtoP(char* strC);
    static char* ConvertPtoC(unsigned char* strP);

    // Concatenation.
    static void ConcatPStrings(unsigned char* dest, const unsigned char* src);
    static void ConcatPStrings(unsigned char* dest, const void* bytes, SInt32 len);
    static void ConcatPChar(unsigned char* dest, unsigned char c);
    static void ConcatCStrings(char* first, const char* second);
    // The result stays within maxlen characters (first holds maxlen + 1).
    static void ConcatCStrings(char* first, const char* second, SInt32 maxlen);

    // Handles.
    static void CopyFromStringHandle(Handle h, unsigned char* dest);
    static void CopyToStringHandle(const unsigned char* src, Handle* h);
    static void CopyFromTextHandle(Handle h, unsigned char* dest);
    static void CopyToTextHandle(const unsigned char* src, Handle* h);
    static void CopyToTextHandle(Handle src, Handle* h);
    static void CopyToTextHandle(const void* bytes, SInt32 len, Handle* h);
    // The index-th (1-based) string of a list: a 16-bit big-endian count
    // and that many length-prefixed strings.
    static void CopyIndStringFromHandle(Handle h, SInt32 index, unsigned char* dest);
    static Boolean EqualsStringHandle(const unsigned char* s, Handle h);

    // Case.
    static void CopyToUpperCase(const unsigned char* src, unsigned char* dest);
    static void CopyToLowerCase(const unsigned char* src, unsigned char* dest);
    // The first len characters, or all of them for -1.
    static void ConvertToUpperCase(unsigned char* str, SInt32 len);
    static void ConvertToLowerCase(unsigned char* str, SInt32 len);

    // Clean-up, in place. The byte-range forms return the new length.
    static void RemoveWhiteSpace(unsigned char* str);
    static SInt32 RemoveWhiteSpace(void* bytes, SInt32 len);
    static void RemovePrecedingWhiteSpace(unsigned char* str);
    static SInt32 RemovePrecedingWhiteSpace(void* bytes, SInt32 len);
    static void RemoveTrailingWhiteSpace(unsigned char* str);
    static SInt32 RemoveTrailingWhiteSpace(void* bytes, SInt32 len);
    static void RemoveControlCharacters(unsigned char* str);
    // Every control byte (below 0x20, and 0x7F) becomes a blank: text from
    // outside cannot break or garble the line it goes into.
    static void BlankControlCharacters(void* bytes, SInt32 len);
    static void ConvertCurlyQuotes(unsigned char* str);
    static void ConvertToTabDelimited(unsigned char* str);
    // One text cell of a table meant for a spreadsheet: tab-delimited as
    // above, and led by an apostrophe when the text begins with a
    // character a spreadsheet starts a formula with (= + - @) or with a tab
    // or carriage return, so the cell reads as the text it holds and never
    // runs. A 255-character text loses its last character to the
    // apostrophe.
    static void ConvertToSpreadsheetCell(unsigned char* str);
    static Boolean StartsSpreadsheetFormula(const void* bytes, SInt32 len);
    static void ChopStringOneLine(unsigned char* str, Boolean withEllipsis);
    static void ChopStringOneWord(unsigned char* str);
    static void PadStringWithChar(unsigned char* str, SInt32 newStringLen, unsigned char c);

    // Replacing. Positions in length-prefixed strings are 1-based, in
    // handles 0-based.
    static void ReplacePStringRange(unsigned char* str, SInt32 txtStart, SInt32 txtLen, const unsigned char* repl);
    static Boolean ReplacePStringExactMatchOnce(unsigned char* str, const unsigned char* find, const unsigned char* repl);
    static Boolean ReplacePStringCaseInsensOnce(unsigned char* str, const unsigned char* find, const unsigned char* repl);
    static void ReplacePStringChar(unsigned char* str, unsigned char from, unsigned char to);
    static void ReplaceHandleRange(Handle h, SInt32 start, SInt32 len, const void* bytes, SInt32 byteLen);
    static SInt32 ReplaceHandleCaseInsensAll(Handle h, const unsigned char* find, const unsigned char* repl);

    // Splitting and tokens. Separators are signed bytes; where a function
    // says so, -1 stands for any white-space byte. Adjacent separators give
    // an empty token, and a separator at the very end gives none.
    // Either output may be NULL or the source itself.
    static Boolean SplitAtFirstChar(const unsigned char* s, SInt8 c, unsigned char* before, unsigned char* after);
    static Boolean SplitAtFirstWhiteSpace(const unsigned char* s, unsigned char* before, unsigned char* after);
    static Boolean SplitAtLastChar(const unsigned char* s, SInt8 c, unsigned char* before, unsigned char* after);
    static Boolean SplitAtLastWhiteSpace(const unsigned char* s, unsigned char* before, unsigned char* after);
    // 1-based index, moved behind the separator; -1 separates at white space.
    static Boolean GetToken(const unsigned char* s, SInt8 sep, unsigned char* token, SInt32* index);
    // 0-based index over a text handle.
    static Boolean GetToken(Handle h, SInt8 sep, unsigned char* token, SInt32* index);
    // end becomes the position of the first separator at or after start, or
    // len; false when start is at or past len.
    static Boolean GetTokenPtr(const void* bytes, SInt32 len, SInt8 sep, SInt32* start, SInt32* end);
    static Boolean GetTokenPtrWhiteSpace(const void* bytes, SInt32 len, SInt32* start, SInt32* end);
    // The same with a set of delimiters, of which NUL is always one.
    static Boolean FindToken(const void* bytes, SInt32 len, const char* delimiters, SInt32* start, SInt32* end);

    // Formatting through the printf and scanf engines.
    static void Print(unsigned char* dest, const char* text);
    static void PrintC(char* dest, const char* text);
    template <typename... Args>
    static void Printf(unsigned char* str, const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintf(str, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    static void VPrintf(unsigned char* str, const char* format, const UPrintf::ArgList& args);
    template <typename... Args>
    static void Concatf(unsigned char* str, const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VConcatf(str, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    static void VConcatf(unsigned char* str, const char* format, const UPrintf::ArgList& args);
    // No limit: the caller's buffer must hold the result and its NUL.
    template <typename... Args>
    static void PrintfC(char* str, const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintfC(str, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    static void VPrintfC(char* str, const char* format, const UPrintf::ArgList& args);
    // Return the number of values stored.
    template <typename... Args>
    static SInt32 Scanf(const unsigned char* s, const char* format, Args... args) {
        const UScanf::ScanArg list[] = {UScanf::ScanArg(args)..., UScanf::ScanArg()};
        return VScanf(s, format, UScanf::ArgList{list, sizeof...(Args)});
    }
    static SInt32 VScanf(const unsigned char* s, const char* format, const UScanf::ArgList& args);
    template <typename... Args>
    static SInt32 ScanfC(const char* s, const char* format, Args... args) {
        const UScanf::ScanArg list[] = {UScanf::ScanArg(args)..., UScanf::ScanArg()};
        return VScanfC(s, format, UScanf::ArgList{list, sizeof...(Args)});
    }
    static SInt32 VScanfC(const char* s, const char* format, const UScanf::ArgList& args);

    // Comparison. Compare results are -1, 0 or 1; the first differing byte
    // decides, as a signed byte (0x80-0xFF before ASCII) except in
    // CompareExactMatchC; a prefix orders before the longer string.
    static Boolean EqualsExactMatch(const unsigned char* a, const unsigned char* b);
    static Boolean EqualsCaseInsens(const unsigned char* a, const unsigned char* b);
    static Boolean EqualsExactMatchC(const char* a, const char* b);
    static Boolean EqualsCaseInsensC(const char* a, const char* b);
    static SInt32 CompareExactMatch(const unsigned char* a, const unsigned char* b);
    static SInt32 CompareCaseInsens(const unsigned char* a, const unsigned char* b);
    static SInt32 CompareExactMatchC(const char* a, const char* b);
    static SInt32 CompareCaseInsensC(const char* a, const char* b);
    static Boolean HasPrefixExactMatch(const unsigned char* s, const unsigned char* prefix);
    static Boolean HasPrefixCaseInsens(const unsigned char* s, const unsigned char* prefix);
    static Boolean HasPrefixExactMatchC(const char* s, const char* prefix);
    static Boolean HasPrefixCaseInsensC(const char* s, const char* prefix);
    static Boolean HasSuffixExactMatch(const unsigned char* s, const unsigned char* suffix);
    static Boolean HasSuffixCaseInsens(const unsigned char* s, const unsigned char* suffix);

    // Searching: the leftmost occurrence at or after start, or -1; an empty
    // pattern is found at start.
    static SInt32 FindSubstringExactMatch(const unsigned char* s, const unsigned char* sub, SInt32 start);  // 1-based
    static SInt32 FindSubstringCaseInsens(const unsigned char* s, const unsigned char* sub, SInt32 start);  // 1-based
    static SInt32 FindSubstringCaseInsens(const void* bytes, SInt32 len, const unsigned char* sub, SInt32 start);
    static SInt32 FindSubstringCaseInsens(Handle h, const unsigned char* sub, SInt32 start);
    static SInt32 FindSubstringExactMatchC(const char* s, const char* sub, SInt32 start);
    static SInt32 FindSubstringCaseInsensC(const char* s, const char* sub, SInt32 start);
    static SInt32 FindSubTextExactMatch(const void* bytes, SInt32 len, const void* sub, SInt32 subLen, SInt32 start);
    static SInt32 FindSubTextCaseInsens(const void* bytes, SInt32 len, const void* sub, SInt32 subLen, SInt32 start);
    static SInt32 LongestCommonPrefixExactMatch(const void* a, const void* b, SInt32 len);
    static SInt32 LongestCommonPrefixCaseInsens(const void* a, const void* b, SInt32 len);
    static SInt32 FindNonWhiteSpace(const void* bytes, SInt32 len, SInt32 start);
    static SInt32 FindWhiteSpace(const void* bytes, SInt32 len, SInt32 start);
    static SInt32 FindCharacter(const void* bytes, SInt32 len, unsigned char c, SInt32 start);
    static SInt32 FindNonWhiteSpaceBackwards(const void* bytes, SInt32 ptrLen, SInt32 start);

    // Hexadecimal text: upper-case digits written, either case read.
    // PtrToHex writes 3n characters (each byte, then a blank) and sets
    // outLen to 3n - 1, or 0 for no bytes.
    static void PtrToHex(const void* bytes, SInt32 n, char* out, SInt32* outLen);
    // Uses at most maxLen / 3 bytes (maxLen is taken as at most 255).
    static void PtrToHexString(const void* bytes, SInt32 n, unsigned char* dest, SInt32 maxLen);
    static void PtrToHexString(const unsigned char* src, unsigned char* dest);
    // Pairs of hex digits become bytes, other characters are skipped, a lone
    // last digit d gives d * 16. On entry *count is the room in out; on
    // return it is the number of bytes stored.
    static void HexToPtr(const void* text, SInt32 len, void* out, SInt32* count);
    static void HexToPtrString(const unsigned char* src, unsigned char* dest);
    // Counts hex digits; blanks are allowed, anything else sets *bad.
    static SInt32 CountHexDigits(const void* text, SInt32 len, Boolean* bad);
    // 0 to 15 for a hex digit of either case, -1 for any other byte.
    static SInt32 HexValue(unsigned char c);

    // Numbers: the leading number, 0 when there is none.
    static SInt32 ParseNumber(const unsigned char* str);
    static UInt32 ParseUnsigned(const unsigned char* str);
    static UInt32 ParseHexNumber(const unsigned char* str);
    static void NumToString(SInt32 n, unsigned char* dest);

    // Character sets. The system's text is Mac Roman.
    static const UInt16 cMacRomanToUnicode[128];       // bytes 0x80-0xFF
    static const UInt16 cWindowsLatin1ToUnicode[32];   // bytes 0x80-0x9F
    static UInt16 MacRomanToUnicode(unsigned char c);
    // Characters with no Mac Roman form become 0xA5, the bullet.
    static unsigned char UnicodeToMacRoman(UInt16 u);
    static UInt16 WindowsLatin1ToUnicode(unsigned char c);
    // A letter or a digit of Mac Roman: the ASCII ones, and the accented
    // and other letters above 0x7F (the ligatures, the Greek letters, the
    // ordinal indicators, the two spacing accents that count as modifier
    // letters), by the Unicode class of the character each byte stands for.
    // No locale takes part.
    static Boolean IsLetterOrDigit(unsigned char c);
    // In place, cut at 255. Characters above 0xFF become "&hhhh;".
    static void MacRomanToLatin1(unsigned char* str);
    static void MacRomanToUTF8(unsigned char* str);
    // The whole UTF-8 form of a length-prefixed Mac Roman string, not cut:
    // dest holds kMaxUTF8OfPString bytes. Returns the byte count (no
    // terminator is stored).
    static constexpr SInt32 kMaxUTF8OfPString = 3 * 255;
    static SInt32 MacRomanToUTF8(const unsigned char* str, char* dest);
    // UTF-8 text to a length-prefixed Mac Roman string, cut after 255
    // characters. A character Mac Roman lacks becomes 0xA5, the bullet, and
    // so does each byte that does not begin a well-formed sequence (a stray
    // continuation byte, an overlong or cut-off form, a surrogate, a value
    // above 0x10FFFF); reading goes on at the next byte. True when the text
    // came over whole and unchanged.
    static Boolean UTF8ToMacRoman(const void* utf8, SInt32 len, unsigned char* dest);
};
