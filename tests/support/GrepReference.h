// The pattern dialect of RGrep.h worked out independently, for the unit
// test and the fuzz target to compare the matcher against: the pattern
// parsed into elements and matched by plain backtracking, recursively and
// without any memo.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "XTypes.h"

namespace tqtest {

// The matcher must agree with it on whether and where it matches and on
// every group it has both parentheses of. A search that would take this
// plain form more than `kMaxSteps` steps gives up (Result::compared false).
class GrepReference {
public:
    // Compiled once, here; the text is not kept, so the caller may free it afterwards. A pattern
    // that does not compile leaves an object whose searches find nothing.
    GrepReference(const unsigned char* text, size_t len, bool caseSensitive) : itsCaseSensitive(caseSensitive) {
        itsValid = Compile(text, len);
    }

    // Index 0 is the whole match and 1 to 9 are the groups, with end exclusive. Read the positions
    // only when found is true, since failed tries leave theirs behind.
    struct Result {
        bool compared = false;  // false: the plain search gave up
        bool found = false;
        int begin[10] = {}, end[10] = {};
    };

    // The leftmost start that matches wins, even with an empty match: a* on "b" gives 0 to 0.
    // Starts stop before len, so a lone $ finds nothing in "ab"; empty data gets one try at 0,
    // whatever start is.
    Result Search(const unsigned char* data, int len, int start) {
        Result r;
        r.compared = true;
        if (!itsValid) return r;
        itsData = data;
        itsLen = len;
        itsSteps = 0;
        itsBegin = r.begin;
        itsEnd = r.end;
        try {
            if (len == 0) {
                r.found = Match(0, 0) >= 0;
                r.begin[0] = r.end[0] = 0;
                return r;
            }
            for (int s = start < 0 ? 0 : start; s < len; ++s) {
                int e = Match(0, s);
                if (e >= 0) {
                    r.found = true;
                    r.begin[0] = s;
                    r.end[0] = e;
                    return r;
                }
            }
        } catch (const GiveUp&) {
            r.compared = false;
        }
        return r;
    }

    // Counted in calls of Match, over all the starts of one search together.
    static constexpr long kMaxSteps = 200000;

    // The groups with both parentheses in the pattern.
    bool HasGroup(int n) const { return n <= itsOpened && n <= itsClosed; }
    // The highest group number either parenthesis names.
    int GroupsNamed() const { return std::max(itsOpened, itsClosed); }

private:
    enum Kind { kBOL, kEOL, kAny, kDigit, kWhite, kSet, kLit, kBMem, kEMem };
    struct Element {
        Kind kind;
        char closure = 0;
        unsigned char lit = 0;
        bool set[128] = {};
        int mem = 0;
    };
    struct GiveUp {};

    // Pattern and data both pass through here, so when case is ignored they meet in upper case.
    unsigned char Fold(unsigned char c) const { return !itsCaseSensitive && c >= 'a' && c <= 'z' ? c - 32 : c; }
    static bool IsOperator(unsigned char c) {
        static const unsigned char kOps[] = {0xDE, 0xA4, 0xAE, 0xA3, 0xD7, 0xDB, 0xAA, 0xAB, 0xBF, 0xA8, 0xA9, 0xD9, 0};
        // sizeof takes in the closing 0, so a NUL literal counts as an operator too.
        return memchr(kOps, c, sizeof kOps) != nullptr;
    }

    // An escape at text[*i] (a backslash): its value, or -1 for \S.
    int Escape(const unsigned char* text, size_t* i, size_t len) const {
        auto atEnd = [&](size_t k) { return k >= len || text[k] == 0 || text[k] == '\n'; };
        if (atEnd(*i + 1)) {
            *i += 1;
            return '\\';
        }
        unsigned char c = text[*i + 1];
        *i += 2;
        unsigned char upper = c >= 'a' && c <= 'z' ? c - 32 : c;
        switch (upper) {
            case 'B': return 8;
            case 'E': return 27;
            case 'F': return 12;
            case 'N': return 10;
            case 'R': return 13;
            case 'T': return 9;
            case 'S': return -1;
            case '0': {
                int v = 0;
                // Up to three digits follow the 0: \0101 gives 65, and \0777 gives 511, which the
                // mask cuts to 255.
                for (int n = 0; n < 3 && *i < len && text[*i] >= '0' && text[*i] <= '7'; ++n) v = v * 8 + (text[(*i)++] - '0');
                return v & 0xFF;
            }
            case 'X': {
                int v = 0;
                for (int n = 0; n < 3 && *i < len && isxdigit(text[*i]); ++n) {
                    unsigned char d = text[(*i)++];
                    // Setting bit 0x20 makes the letter lower case, so B counts as b, 11. Three
                    // digits may be read: \x141 is cut to 0x41.
                    v = v * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                }
                return v & 0xFF;
            }
            case '^': {
                if (atEnd(*i)) return '^';
                unsigned char d = text[(*i)++];
                return ((d >= 'a' && d <= 'z' ? d - 32 : d) - 64) & 0xFF;
            }
            default:
                return c;
        }
    }

    // Parses up to len, a NUL or a line feed, and adds up the compiled size to refuse a pattern
    // past the limit. On false the elements parsed so far remain, which is why Search tests
    // itsValid first.
    bool Compile(const unsigned char* text, size_t len) {
        auto atEnd = [&](size_t k) { return k >= len || text[k] == 0 || text[k] == '\n'; };
        size_t size = 0;  // of the compiled form, which holds at most 510 bytes
        bool closable = false;
        for (size_t i = 0; !atEnd(i);) {
            unsigned char c = text[i];
            if (c == '*' || c == '+' || c == '?') {
                // closable is false at the start and after an anchor, a parenthesis or another
                // closure, so *a, ^*, (* and a** do not compile.
                if (itsElements.empty() || !closable || size + 1 > 510) return false;
                itsElements.back().closure = char(c);
                size += 1;
                closable = false;
                ++i;
                continue;
            }
            Element e;
            closable = true;
            size_t n = 1;
            if (c == '^' && i == 0) {
                e.kind = kBOL;
                closable = false;
                ++i;
            } else if (c == '$' && atEnd(i + 1)) {
                e.kind = kEOL;
                closable = false;
                ++i;
            } else if (c == '.' || c == '#') {
                e.kind = c == '.' ? kAny : kDigit;
                ++i;
            } else if (c == '[') {
                e.kind = kSet;
                n = 17;
                ++i;
                bool negate = false;
                if (!atEnd(i) && text[i] == '^') {
                    negate = true;
                    ++i;
                }
                // There are 128 flags, so the top bit is dropped here and again in One: with case
                // sensitivity, 0xE1 in a set also admits 0x61, the letter a.
                auto add = [&](int v) { e.set[Fold(UInt8(v)) & 0x7F] = true; };
                auto addWhite = [&]() {
                    for (int w : {9, 10, 11, 12, 13, 32}) e.set[w] = true;
                };
                auto member = [&]() { return text[i] == '\\' ? Escape(text, &i, len) : int(text[i++]); };
                // An empty [] matches nothing, and a set without its ] runs to the end of the
                // pattern and is accepted.
                while (!atEnd(i) && text[i] != ']') {
                    int first = member();
                    if (first < 0) {
                        addWhite();
                        continue;
                    }
                    // A - right before the ] is a member, not a range: [a-] holds a and -.
                    if (!atEnd(i) && text[i] == '-' && !atEnd(i + 1) && text[i + 1] != ']') {
                        ++i;
                        int last = member();
                        if (last < 0) {
                            add(first);
                            add('-');
                            addWhite();
                            continue;
                        }
                        // The ends may come in either order: [c-a] equals [a-c].
                        for (int v = std::min(first, last); v <= std::max(first, last); ++v) add(v);
                    } else {
                        add(first);
                    }
                }
                if (!atEnd(i)) ++i;
                // Negation makes CR and LF members unless they are listed, so [^a] matches a line
                // break where . does not.
                if (negate)
                    for (bool& b : e.set) b = !b;
            } else if (c == '(' || c == ')') {
                // Each kind of parenthesis is numbered by its own order, without regard to
                // nesting: in ((a)b) the first ) ends group 1, so on "ab" group 1 is 0 to 1 and
                // group 2 is 0 to 2. A tenth of either kind is refused, as begin and end have no
                // room for it.
                int& count = c == '(' ? itsOpened : itsClosed;
                if (++count >= 10) return false;
                e.kind = c == '(' ? kBMem : kEMem;
                e.mem = count;
                n = 2;
                closable = false;
                ++i;
            } else {
                int v = c;
                if (c == '\\') v = Escape(text, &i, len);
                else ++i;
                if (v < 0) {
                    e.kind = kWhite;
                } else {
                    e.kind = kLit;
                    e.lit = Fold(UInt8(v));
                    n = IsOperator(e.lit) ? 2 : 1;
                }
            }
            if (size + n > 510) return false;
            size += n;
            itsElements.push_back(e);
        }
        return !itsElements.empty();
    }

    bool One(const Element& e, unsigned char c) const {
        c = Fold(c);
        switch (e.kind) {
            case kAny: return c != '\r' && c != '\n';
            case kDigit: return c >= '0' && c <= '9';
            case kWhite: return (c >= 9 && c <= 13) || c == ' ';
            case kSet: return e.set[c & 0x7F];
            case kLit: return c == e.lit;
            default: return false;
        }
    }

    // Matches the elements from i on at pos; returns the end of the match, or -1. Group positions
    // are not undone on failure, but the path that succeeds writes its own last, so they are right
    // once a match is found.
    int Match(size_t i, int pos) {
        if (++itsSteps > kMaxSteps) throw GiveUp();
        if (i == itsElements.size()) return pos;
        const Element& e = itsElements[i];
        switch (e.kind) {
            case kBOL: return pos == 0 ? Match(i + 1, pos) : -1;
            case kEOL:
                if (pos == itsLen) return Match(i + 1, pos);
                // The break character becomes part of the match, one of them at most: a$ on
                // "a\r\n" ends at 2, between CR and LF.
                return itsData[pos] == '\r' || itsData[pos] == '\n' ? Match(i + 1, pos + 1) : -1;
            case kBMem: itsBegin[e.mem] = pos; return Match(i + 1, pos);
            case kEMem: itsEnd[e.mem] = pos; return Match(i + 1, pos);
            default: break;
        }
        auto one = [&](int p) { return p < itsLen && One(e, itsData[p]); };
        if (e.closure == 0) return one(pos) ? Match(i + 1, pos + 1) : -1;
        // Takes the character if it can and does not retry without it: a?a fails on "a", while a*a
        // matches there.
        if (e.closure == '?') return Match(i + 1, one(pos) ? pos + 1 : pos);
        const int least = e.closure == '+' ? 1 : 0;
        int end = pos;
        while (one(end)) ++end;
        if (end - pos < least) return -1;
        if (i + 1 == itsElements.size()) return end;
        // Longest run first, giving back one character at a time: a+ab on "aaab" runs to 3, fails
        // there, and succeeds from 2.
        for (int q = end; q >= pos + least; --q) {
            int r = Match(i + 1, q);
            if (r >= 0) return r;
        }
        return -1;
    }

    bool itsCaseSensitive;
    bool itsValid = false;
    int itsOpened = 0, itsClosed = 0;
    std::vector<Element> itsElements;
    // Borrowed from the caller of Search, as itsBegin and itsEnd are from its Result; Match relies
    // on all three.
    const unsigned char* itsData = nullptr;
    int itsLen = 0;
    long itsSteps = 0;
    int* itsBegin = nullptr;
    int* itsEnd = nullptr;
};

}  // namespace tqtest
