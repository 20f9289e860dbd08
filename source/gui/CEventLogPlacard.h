// The placard of an event log window, at the left of its horizontal
// scroll bar: the log's line count at the left ("12 lines") and its size at
// the right ("640K", "1.5M"). It follows the log's line index: a line
// added redraws it with the new figures.
#pragma once

#include <string>

#include "CPlacard.h"

class CEventLogArray;
class CScrollPane;

class CEventLogPlacard : public CPlacard {
public:
    enum : SInt16 { kPlacardWidth = 100, kPlacardHeight = 16 };

    void IEventLogPlacard(CScrollPane* scrollPane, CBureaucrat* supervisor);

    // Takes the array's figures and follows it from here.
    void UpdateEventLog(CEventLogArray* array);
    void ClearEventLog();
    SInt32 GetLineCount() const { return itsLineCount; }
    SInt32 GetByteCount() const { return itsByteCount; }

    // "%ld lines"; kilobytes (truncated) up to 1023 as "%ldK", beyond
    // that megabytes and tenths (both truncated) as "%ld.%ldM".
    static std::string LinesText(SInt32 lines);
    static std::string SizeText(SInt32 bytes);

    void DrawLabel(const Rect* rect) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    std::string InspectedName() override;

protected:
    ~CEventLogPlacard() override = default;

private:
    CEventLogArray* itsArray = nullptr;
    SInt32 itsLineCount = 0;
    SInt32 itsByteCount = 0;
};
