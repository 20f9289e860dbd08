// The bug-report facility's neighbours for tests: preferences read from
// maps, and a mail server that keeps what it is asked to send and counts
// its polls.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XMailSender.h"
#include "XPrefsReader.h"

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

}  // namespace tqtest
