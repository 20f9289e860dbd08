// What the event log tests share: a date clock they set, local times in
// the zone under test, making a log, and a handle's text.
#pragma once

#include <string>

#include "CEventLogFile.h"
#include "XMemory.h"

namespace tqtest {

inline UInt32 gLogTestNow = 0;
inline UInt32 LogTestClock() {
    return gLogTestNow;
}

inline UInt32 LocalTime(int year, int month, int day, int hour, int minute, int second = 0) {
    XDateTimeRecord rec{SInt16(year), SInt16(month), SInt16(day), SInt16(hour), SInt16(minute), SInt16(second), 0};
    return XDateTime(&rec).GetSeconds();
}

inline CEventLogFile* MakeEventLog(const unsigned char* name, UInt32 flags) {
    return New<CEventLogFile>([](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, name,
                              flags);
}

// The handle's bytes; the handle is freed.
inline std::string TakeHandleText(Handle h) {
    std::string text(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return text;
}

}  // namespace tqtest
