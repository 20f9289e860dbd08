// SMTP servers for the mail tests and benchmarks: aiosmtpd (Debian's
// python3-aiosmtpd, under /usr/bin/python3) delivering into a maildir, or
// a scripted peer for the error states (see smtp_peer.py for both). Each
// listens on a free high port of 127.0.0.1 until the object goes.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"

namespace tqtest {

// True when /usr/bin/python3 can import aiosmtpd.
inline bool HaveAiosmtpd() { return RunProgram({"/usr/bin/python3", "-c", "import aiosmtpd"}) == 0; }

class SmtpPeer {
public:
    // aiosmtpd into maildir; with a user it asks for AUTH (cram: CRAM-MD5
    // offered besides PLAIN and LOGIN). Port 0: a free high one.
    SmtpPeer(const std::string& maildir, const std::string& user = "", const std::string& password = "",
             bool cram = true, UInt16 port = 0)
        : itsPort(port != 0 ? port : FreeTcpPort()), itsMaildir(maildir) {
        std::vector<std::string> argv = {"/usr/bin/python3", Script(), "aiosmtpd", std::to_string(itsPort), maildir};
        if (!user.empty()) argv.insert(argv.end(), {"--user", user, "--password", password});
        if (!cram) argv.push_back("--no-cram");
        Start(argv);
    }
    // The scripted peer with its rules ("VERB=reply").
    explicit SmtpPeer(const std::vector<std::string>& rules) : itsPort(FreeTcpPort()) {
        std::vector<std::string> argv = {"/usr/bin/python3", Script(), "script", std::to_string(itsPort)};
        argv.insert(argv.end(), rules.begin(), rules.end());
        Start(argv);
    }

    bool Ok() const { return itsOk; }
    UInt16 Port() const { return itsPort; }
    PeerProcess& Process() { return *itsProcess; }
    std::string Output() const { return itsProcess->Output(); }
    // The files of maildir/new, each whole.
    std::vector<std::string> NewMail() const {
        std::vector<std::string> mail;
        const std::string dir = itsMaildir + "/new";
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') mail.push_back(ReadFileBytes(dir + "/" + e->d_name));
            closedir(d);
        }
        return mail;
    }

private:
    static std::string Script() { return std::string(TQ_SOURCE_DIR) + "/tests/support/smtp_peer.py"; }
    void Start(const std::vector<std::string>& argv) {
        itsProcess = std::make_unique<PeerProcess>(argv);
        itsOk = itsProcess->WaitForTcpPort(itsPort);
    }

    UInt16 itsPort;
    std::string itsMaildir;
    std::unique_ptr<PeerProcess> itsProcess;
    bool itsOk = false;
};

}  // namespace tqtest

// Ends the test when aiosmtpd is missing: a failure under CI=true, a skip
// elsewhere.
#define TQ_REQUIRE_AIOSMTPD()                                                         \
    do {                                                                              \
        if (!tqtest::HaveAiosmtpd()) {                                                \
            if (tqtest::UnderCI())                                                    \
                FAIL() << "python3-aiosmtpd is not installed";                        \
            else                                                                      \
                GTEST_SKIP() << "python3-aiosmtpd is not installed";                  \
        }                                                                             \
    } while (0)
