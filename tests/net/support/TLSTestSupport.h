// Fixtures for the TLS tests: a settings folder of the test's own with an
// open preference store (so the "Certificates" folder is found as the
// program finds it), and keys and certificates made by the openssl tool.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsFolder.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XFile.h"
#include "XSocketSSL.h"

namespace tlstest {

// A settings folder under a temporary folder, with its preference store
// open as gPrefs for the life of the object. The TLS contexts are made
// afresh by the next session after it goes.
class SettingsWorld {
public:
    SettingsWorld() { XSocketSSL::ShutdownSSL(); }
    ~SettingsWorld() { XSocketSSL::ShutdownSSL(); }
    SettingsWorld(const SettingsWorld&) = delete;
    SettingsWorld& operator=(const SettingsWorld&) = delete;

    std::string Certificates() const { return itsFolder.Item("Certificates"); }
    std::string MakeCertificates() const {
        tqtest::RunOracle("mkdir -p '" + Certificates() + "'");
        return Certificates();
    }
    std::string Scratch(const std::string& name) const { return itsFolder.Scratch(name); }
    CTQPrefs* Prefs() const { return itsFolder.Prefs(); }

private:
    tqtest::SettingsFolder itsFolder;
};

// Runs the openssl tool; fails the test when it does not succeed.
inline std::string OpenSSL(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    int status = tqtest::RunProgram(argv, &output);
    EXPECT_EQ(status, 0) << output;
    return output;
}

// A self-signed certificate and its RSA key, made as an operator would.
inline void MakeSelfSigned(const std::string& cert, const std::string& key, const std::string& subject,
                           const std::string& san = "") {
    std::vector<std::string> args{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                  "-days", "2", "-subj", subject};
    if (!san.empty()) {
        args.push_back("-addext");
        args.push_back("subjectAltName=" + san);
    }
    OpenSSL(args);
}

// A certificate for `subject` signed by the CA's key.
inline void MakeSigned(const std::string& caCert, const std::string& caKey, const std::string& cert,
                       const std::string& key, const std::string& subject, const std::string& san,
                       const std::string& scratch) {
    OpenSSL({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", scratch + ".csr", "-subj", subject});
    tqtest::WriteFileBytes(scratch + ".ext", san.empty() ? "" : "subjectAltName=" + san + "\n");
    OpenSSL({"x509", "-req", "-in", scratch + ".csr", "-CA", caCert, "-CAkey", caKey, "-CAcreateserial", "-out", cert,
             "-days", "2", "-extfile", scratch + ".ext"});
}

}  // namespace tlstest
