// How one line of an event log window is drawn.
//
// CEventLogTableFormatter colours an event line by its kind (the four
// characters after the time stamp) and sets the program's start, stop and
// re-opening lines partly bold, with a gray rule where a run of the program
// begins or ends. COutageLogTableFormatter lays the Outages log's rows
// (up date, up time, device, outage, down date, down time; tab-separated)
// out in columns, shows a date of today as "Today" and the rest of such a
// row bold.
//
// A line comes in up to two pieces (it may cross a page of the log file);
// log text is Mac Roman and is drawn as such. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"
#include "XGeometry.h"

class CEventLogTableFormatter : public CObject {
public:
    enum LineType : SInt16 {
        kPlainLine = 0,
        kServerLine = 1,
        kDownLine = 2,
        kUpLine = 3,
        kStartingLine = 4,
        kQuittingLine = 5,
        kReopeningLine = 6,
        kAlarmLine = 7,
        kWarningLine = 8,
        kOkayLine = 9,
        kDebugLine = 10
    };
    // Where the text of an event line starts, and the length of the
    // start and stop texts set bold.
    enum : SInt32 { kTextStart = 22, kStartStopLength = 21, kMaxPiece = 255 };

    void IEventLogTableFormatter() {}

    // The kind of the line by its first piece (at most 255 characters
    // count).
    static LineType DetermineLineType(const char* text, SInt32 length);
    static RGBColor LineColor(LineType type);

    // Draws the line from pen (its baseline) within cell; the previous
    // colour and face come back afterwards.
    virtual void DrawCell(SInt32 line, Point pen, const Rect* cell, const char* const text[2],
                          const SInt32 length[2], Boolean reverse);

protected:
    ~CEventLogTableFormatter() override = default;

    // Both pieces as one text.
    static std::string JoinPieces(const char* const text[2], const SInt32 length[2]);
    // Draws text in the current face and moves pen.h past it.
    static void DrawRun(const char* text, SInt32 length, SInt16 face, Point* pen);
};

class COutageLogTableFormatter : public CEventLogTableFormatter {
public:
    enum : SInt32 { kMaxFields = 6 };
    static constexpr SInt16 kColumnStarts[kMaxFields] = {0, 130, 210, 430, 560, 690};

    // Today's date as the Outages log writes it ("%m/%d/%y", local time).
    static std::string TodayText();
    // The fields of a row: split at tabs, at most six, each at most 255
    // characters.
    static std::vector<std::string> SplitFields(const std::string& row);
    // The index of the first date field (0 or 4) that is today, or -1.
    static SInt32 FirstTodayField(const std::vector<std::string>& fields, const std::string& today);

    void DrawCell(SInt32 line, Point pen, const Rect* cell, const char* const text[2], const SInt32 length[2],
                  Boolean reverse) override;

protected:
    ~COutageLogTableFormatter() override = default;
};
