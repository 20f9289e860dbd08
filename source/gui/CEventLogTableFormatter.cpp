/*
 * Draws one log line at a time, choosing its look from the text alone. The event formatter joins
 * the line's pieces, derives a type from fixed character positions, and from the type a colour,
 * bold parts and perhaps a rule. The outage formatter splits the joined text at tabs and places
 * the fields at fixed column starts. Both put their text out through DrawRun, and both hold an
 * SKPenKeeper so that the caller's colour and face return on every exit.
 */
#include "CEventLogTableFormatter.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "UColor.h"
#include "UStringGUI.h"
#include "XGraphics.h"

namespace {

// The rule between runs of the program.
constexpr RGBColor kGrayLine = {0x9999, 0x9999, 0x9999};

// Reads characters 16 to 19 without a length check; DetermineLineType has by then turned away
// lines of 22 characters or fewer.
Boolean KindIs(const char* text, const char* kind) { return std::memcmp(text + 16, kind, 4) == 0; }

Boolean TextIs(const char* text, SInt32 length, SInt32 needed, const char* what) {
    // The length test comes first and keeps the comparison inside the text: the 21-character start
    // text ends at offset 43, and needed is 44 there.
    return length > needed && std::memcmp(text + CEventLogTableFormatter::kTextStart, what, std::strlen(what)) == 0;
}

// Colour and face for a scope of drawing.
class SKPenKeeper {
public:
    // gXGraphics must be set here and still be the same at the end of the scope; both DrawCell
    // methods check it before making a keeper.
    SKPenKeeper() {
        gXGraphics->GetForeColor(&itsColor);
        itsFace = gXGraphics->GetFontStyle();
    }
    ~SKPenKeeper() {
        gXGraphics->RGBForeColor(&itsColor);
        gXGraphics->FontStyle(itsFace);
    }
    SKPenKeeper(const SKPenKeeper&) = delete;
    SKPenKeeper& operator=(const SKPenKeeper&) = delete;

private:
    RGBColor itsColor;
    SInt16 itsFace;
};

}  // namespace

CEventLogTableFormatter::LineType CEventLogTableFormatter::DetermineLineType(const char* text, SInt32 length) {
    length = std::min<SInt32>(length, kMaxPiece);
    // This check lets KindIs and TextIs read from fixed offsets below.
    if (text == nullptr || length <= kTextStart) return kPlainLine;
    if (KindIs(text, "****")) {
        if (TextIs(text, length, 44, "Starting Topowatcher ")) return kStartingLine;
        if (TextIs(text, length, 44, "Quitting Topowatcher ")) return kQuittingLine;
        if (TextIs(text, length, 33, "Re-opening")) return kReopeningLine;
        // A "****" line with none of the three texts, or too short for them, counts as a server
        // line.
        return kServerLine;
    }
    struct Kind {
        const char* code;
        LineType type;
    };
    // Codes are compared over exactly four characters, case included, so "UP" carries two trailing
    // spaces.
    static constexpr Kind kKinds[] = {{"http", kServerLine}, {"tqrm", kServerLine}, {"tlnt", kServerLine},
                                      {"DOWN", kDownLine},   {"ERR!", kDownLine},   {"UP  ", kUpLine},
                                      {"alrm", kAlarmLine},  {"warn", kWarningLine}, {"okay", kOkayLine},
                                      {"dbug", kDebugLine}};
    for (const Kind& kind : kKinds)
        if (KindIs(text, kind.code)) return kind.type;
    return kPlainLine;
}

RGBColor CEventLogTableFormatter::LineColor(LineType type) {
    switch (type) {
        case kServerLine: return RGBColor{32768, 32768, 32768};
        case kDownLine: return RGBColor{65535, 0, 0};
        case kUpLine:
        case kOkayLine: return RGBColor{0, 38400, 0};
        case kAlarmLine: return RGBColor{64000, 32000, 0};
        case kWarningLine: return RGBColor{41984, 41984, 0};
        // Black serves plain, debug, starting, quitting and re-opening lines; the last three stand
        // out by bold type instead.
        default: return UColor::kBlack;
    }
}

std::string CEventLogTableFormatter::JoinPieces(const char* const text[2], const SInt32 length[2]) {
    std::string line;
    for (int i = 0; i < 2; ++i)
        if (text[i] && length[i] > 0) line.append(text[i], size_t(length[i]));
    return line;
}

// Long text goes out in pieces of at most 255 characters: 600 become 255, 255 and 90. A length of
// zero or less draws nothing, so callers may pass a remainder without checking it.
void CEventLogTableFormatter::DrawRun(const char* text, SInt32 length, SInt16 face, Point* pen) {
    while (length > 0) {
        const SInt16 count = SInt16(std::min<SInt32>(length, kMaxPiece));
        gXGraphics->FontStyle(face);
        gXGraphics->MoveTo(pen->h, pen->v);
        gXGraphics->DrawText(text, 0, count);
        // At a log's small sizes a bold face may draw no heavier than the
        // plain one (a monospaced face at 9 pixels differs by a handful of
        // pixels): a bold run is struck again a pixel to the right, as the
        // classic bold was, so that it shows. The advance stays the face's.
        if (face & bold) {
            gXGraphics->MoveTo(SInt16(pen->h + 1), pen->v);
            gXGraphics->DrawText(text, 0, count);
        }
        // The width is measured after FontStyle, so it is that of the face just drawn, and the
        // next run starts where this one ends.
        pen->h = SInt16(pen->h + gXGraphics->GetTextWidth(reinterpret_cast<const unsigned char*>(text), 0, count));
        text += count;
        length -= count;
    }
}

void CEventLogTableFormatter::DrawCell(SInt32 line, Point pen, const Rect* cell, const char* const text[2],
                                       const SInt32 length[2], Boolean reverse) {
    if (!gXGraphics) return;
    // The pieces are joined before the type is found, since the time stamp or the kind may itself
    // be split between them.
    const std::string whole = JoinPieces(text, length);
    if (whole.empty()) return;
    SKPenKeeper keeper;
    const LineType type = DetermineLineType(whole.data(), SInt32(whole.size()));
    const RGBColor color = LineColor(type);
    gXGraphics->RGBForeColor(&color);
    const SInt32 first = std::min<SInt32>(SInt32(whole.size()), kMaxPiece);
    const char* p = whole.data();
    switch (type) {
        case kStartingLine:
        case kQuittingLine:
            DrawRun(p, kTextStart, 0, &pen);
            DrawRun(p + kTextStart, kStartStopLength, bold, &pen);
            // For a 60-character line the runs are 22 plain, 21 bold and 17 plain. The length
            // cannot go negative, as these two types need more than 44 characters.
            DrawRun(p + kTextStart + kStartStopLength, first - kTextStart - kStartStopLength, 0, &pen);
            break;
        case kReopeningLine:
            DrawRun(p, kTextStart, 0, &pen);
            DrawRun(p + kTextStart, first - kTextStart, bold, &pen);
            break;
        default: DrawRun(p, first, 0, &pen); break;
    }
    // Whatever lies beyond the first 255 characters is drawn plain; for shorter lines the length
    // is 0 and nothing happens.
    DrawRun(p + first, SInt32(whole.size()) - first, 0, &pen);

    // A rule where a run of the program begins or ends.
    const LineType ruleAbove = reverse ? kQuittingLine : kStartingLine;
    // Reverse order puts a run's quitting line at its top and its starting line at its bottom, so
    // the two swap their rules.
    const LineType ruleBelow = reverse ? kStartingLine : kQuittingLine;
    // A negative value means no rule. A cell whose top lies above 0 gets no upper rule either.
    SInt16 ruleV = -1;
    if (type == ruleAbove && line >= 2)
        ruleV = cell->top;
    else if (type == ruleBelow)
        ruleV = SInt16(cell->bottom - 1);
    if (ruleV >= 0) {
        gXGraphics->RGBForeColor(&kGrayLine);
        gXGraphics->MoveTo(cell->left, ruleV);
        gXGraphics->LineTo(SInt16(cell->right - 1), ruleV);
    }
}

// ---------------------------------------------------------------------------
// The Outages log

std::string COutageLogTableFormatter::TodayText() {
    char text[32];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 125 prints as 25. Each part is
    // padded to two digits, because FirstTodayField compares the whole text for equality.
    std::snprintf(text, sizeof text, "%2.2d/%2.2d/%2.2d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    return text;
}

std::vector<std::string> COutageLogTableFormatter::SplitFields(const std::string& row) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept so that later ones stay in their columns: a, tab, tab, b gives three
    // fields. Text after the sixth tab is dropped, and an empty row gives one empty field.
    while (fields.size() < size_t(kMaxFields)) {
        const size_t tab = row.find('\t', start);
        const std::string field = row.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        fields.push_back(field.substr(0, size_t(kMaxPiece)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

SInt32 COutageLogTableFormatter::FirstTodayField(const std::vector<std::string>& fields, const std::string& today) {
    // The up date is tried first, so it wins when both dates are today.
    for (size_t i : {size_t(0), size_t(4)})
        if (i < fields.size() && fields[i] == today) return SInt32(i);
    return -1;
}

void COutageLogTableFormatter::DrawCell(SInt32, Point pen, const Rect*, const char* const text[2],
                                        const SInt32 length[2], Boolean) {
    if (!gXGraphics) return;
    const std::vector<std::string> fields = SplitFields(JoinPieces(text, length));
    const SInt32 today = FirstTodayField(fields, TodayText());
    SKPenKeeper keeper;
    gXGraphics->RGBForeColor(&UColor::kBlack);
    for (size_t i = 0; i < fields.size(); ++i) {
        // An index of 0 makes the whole row bold, 4 only the down date and time, and -1 nothing.
        const SInt16 face = today >= 0 && SInt32(i) >= today ? bold : 0;
        // DrawRun sets the face itself; it is set here for ChopStringToFit, so that bold fields
        // are measured as bold.
        gXGraphics->FontStyle(face);
        Str255 shown;
        // The conditional makes a temporary string, which the reference keeps alive until the end
        // of this pass.
        const std::string& field = SInt32(i) == today ? std::string("Today") : fields[i];
        shown[0] = UInt8(field.size());
        std::memcpy(shown + 1, field.data(), field.size());
        // A field may be as wide as the distance to the next column, 130 pixels for the first. The
        // sixth has no next column and is not cut.
        if (i + 1 < size_t(kMaxFields))
            UStringGUI::ChopStringToFit(shown, SInt16(kColumnStarts[i + 1] - kColumnStarts[i]));
        // Each field starts from the line's own pen, so a field's width never shifts the columns
        // after it.
        Point at = {pen.v, SInt16(pen.h + kColumnStarts[i])};
        DrawRun(reinterpret_cast<const char*>(shown + 1), shown[0], face, &at);
    }
}
