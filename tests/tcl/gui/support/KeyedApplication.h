// An application whose typed keys run a test's step, as a command would run
// a long operation from the event loop, and the codes of the error alerts
// the loop shows for what such a step throws (recorded, not shown, while
// an ErrorAlertLog lives).
#pragma once

#include <functional>
#include <vector>

#include "CApplication.h"
#include "UStandardAlert.h"

class KeyedApplication : public CApplication {
public:
    void DoKeyDown(char theChar, UInt8, EventRecord*) override {
        if (onKey) onKey(theChar);
    }
    std::function<void(char)> onKey;

protected:
    ~KeyedApplication() override = default;
};

class ErrorAlertLog {
public:
    ErrorAlertLog() {
        Codes().clear();
        UStandardAlert::SetErrorRecorder([](SInt32 code) { Codes().push_back(code); });
    }
    ~ErrorAlertLog() { UStandardAlert::SetErrorRecorder(nullptr); }
    ErrorAlertLog(const ErrorAlertLog&) = delete;
    ErrorAlertLog& operator=(const ErrorAlertLog&) = delete;

    static std::vector<SInt32>& Codes() {
        static std::vector<SInt32> codes;
        return codes;
    }
};
