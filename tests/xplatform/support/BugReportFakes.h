// The bug-report facility's neighbours for tests: preferences read from
// maps, a mail server that keeps what it is asked to send and counts its
// polls, and the world a report is made in (BugReportWorld).
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XMailSender.h"
#include "XPlatform.h"
#include "XPrefsReader.h"
#include "XStackwalk.h"

namespace tqtest {

class FakePrefs : public XPrefsReader {
public:
    Boolean GetPrefBoolean(SInt16 number) override { return itsBooleans[number]; }
    void GetPrefString(SInt16 number, unsigned char* text) override {
        std::vector<unsigned char> p = MakeP(itsStrings[number]);
        memcpy(text, p.data(), size_t(p[0]) + 1);
    }
    std::map<SInt32, Boolean> itsBooleans;
    std::map<SInt32, std::string> itsStrings;
};

class FakeMailServer : public XMailSender {
public:
    struct Mail {
        std::string to, subject, body;
    };
    Boolean IsMailServerConfigured() override { return itsServer; }
    Boolean IsSenderConfigured() override { return itsSender; }
    SInt32 SendMail(const unsigned char* to, const unsigned char* subject, const char* body, SInt32 length) override {
        itsMail.push_back({P(to), P(subject), std::string(body, size_t(length))});
        return 0;
    }
    void Poll() override { ++itsPolls; }
    Boolean itsServer = TRUE, itsSender = TRUE;
    std::vector<Mail> itsMail;
    int itsPolls = 0;
};

// A home folder of its own with the log file named on its desktop, the
// preferences with mail to an address and allowed, numeric stack walks
// (quick), no failed assertion so far; the mail server is the test's to
// install. Leave puts back what Enter changed.
class BugReportWorld {
public:
    void EnterBugReportWorld() {
        itsSavedHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", itsHome.Path().c_str(), 1);
        itsSavedTool = XStackwalk::cSymbolTool;
        XStackwalk::cSymbolTool = "/nonexistent/addr2line";
        itsSavedAssertions = XPlatform::gAssertionCount;
        XPlatform::gAssertionCount = 0;
        itsPrefs.itsStrings[XPrefsReader::kPrefBugReportLogFile] = "Bug Reports";
        itsPrefs.itsStrings[XPrefsReader::kPrefBugReportEmail] = "dev@example.org";
        itsPrefs.itsBooleans[XPrefsReader::kPrefBugReportEmailAllowed] = TRUE;
        gPrefsReader = &itsPrefs;
    }
    void LeaveBugReportWorld() {
        gPrefsReader = nullptr;
        gMailSender = nullptr;
        XMailSender::cInMailServerSubsystem = FALSE;
        XPlatform::gAssertionCount = itsSavedAssertions;
        XStackwalk::cSymbolTool = itsSavedTool;
        setenv("HOME", itsSavedHome.c_str(), 1);
    }
    std::string LogPath() const { return itsHome.Path() + "/Desktop/Bug Reports"; }

    TempDir itsHome;
    FakePrefs itsPrefs;
    FakeMailServer itsMail;

private:
    std::string itsSavedHome;
    const char* itsSavedTool = nullptr;
    UInt32 itsSavedAssertions = 0;
};

}  // namespace tqtest
