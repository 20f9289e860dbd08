// Keys, signing requests and subject names, checked with the openssl tool;
// the key and request files of the "Certificates" folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "CCSRUtils.h"
#include "support/TLSTestSupport.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "UString.h"
#include "XMemory.h"
#include "XSocketSSL_Utils.h"

namespace {

using tlstest::OpenSSL;
using tqtest::P;

std::string Text(Handle h) {
    if (h == nullptr) return "";
    return std::string(*h, size_t(XGetHandleSize(h)));
}

Handle MakeHandle(const std::string& text) { return XNewHandle(text.data(), SInt32(text.size())); }

// Owns the handle it is given.
struct Owned {
    Handle h;
    explicit Owned(Handle handle) : h(handle) {}
    ~Owned() {
        if (h != nullptr) XDisposeHandle(h);
    }
    std::string Str() const { return Text(h); }
};

// The six fields as they read back, in their order.
struct Subject {
    Str255 values[SSLSubjectName::kFieldCount];
    SSLSubjectName name;
    Subject() {
        for (int i = 0; i < SSLSubjectName::kFieldCount; i++) {
            values[i][0] = 0;
            name.fields[i] = values[i];
        }
    }
    std::vector<std::string> Fields() const {
        std::vector<std::string> out;
        for (const auto& v : values) out.push_back(P(v));
        return out;
    }
};

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return unsigned(info.st_mode & 07777);
}

const std::vector<std::string> kServer1{"DE", "Bavaria", "Munich", "Example", "IT", "server1"};

Handle NewRequest(Handle key, const char* altName, const unsigned char* passPhrase = nullptr) {
    Subject subject;
    for (int i = 0; i < SSLSubjectName::kFieldCount; i++) UString::CopyCStringToP(kServer1[i].c_str(), subject.values[i], 255);
    Str255 alt;
    UString::CopyCStringToP(altName, alt, 255);
    SSLSubjectAltName altNameRecord{alt};
    return XSocketSSL_Utils::GenerateCSR(key, &subject.name, &altNameRecord, passPhrase);
}

TEST(XSocketSSL_Utils, KeysAreUnencryptedRSAOfAtLeast2048BitsAndPassTheCheck) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    for (const unsigned char* phrase : {static_cast<const unsigned char*>(nullptr), "secret"_p}) {
        Owned key(XSocketSSL_Utils::GenerateRSAKey(1024, phrase));
        ASSERT_NE(key.h, nullptr);
        EXPECT_EQ(key.Str().rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
        EXPECT_EQ(key.Str().find("ENCRYPTED"), std::string::npos);
        std::string path = world.Scratch("key.pem");
        tqtest::WriteFileBytes(path, key.Str());
        EXPECT_NE(OpenSSL({"pkey", "-in", path, "-check", "-noout"}).find("Key is valid"), std::string::npos);
        EXPECT_NE(OpenSSL({"pkey", "-in", path, "-text", "-noout"}).find("(2048 bit"), std::string::npos);
    }
}

TEST(XSocketSSL_Utils, RequestsCarryTheSubjectAndAlternativeNameAndVerify) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    // An encrypted key (made by the tool) is opened with its pass phrase.
    std::string encrypted = world.Scratch("enc.pem");
    OpenSSL({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-aes-128-cbc", "-pass",
             "pass:opensesame", "-out", encrypted});
    Owned key(MakeHandle(tqtest::ReadFileBytes(encrypted)));
    {
        tqtest::CapturingDebug debug;
        Owned none(NewRequest(key.h, "DNS:server1.example.com", "wrong"_p));
        EXPECT_EQ(none.h, nullptr);
        EXPECT_NE(debug.itsText.find("PEM_read_bio_PrivateKey failed.\r"), std::string::npos);
        EXPECT_EQ(debug.itsText.find("opensesame"), std::string::npos);
    }
    Owned request(NewRequest(key.h, "DNS:server1.example.com,IP:127.0.0.1", "opensesame"_p));
    ASSERT_NE(request.h, nullptr);
    std::string path = world.Scratch("Pending.csr");
    tqtest::WriteFileBytes(path, request.Str());
    std::string text = OpenSSL({"req", "-in", path, "-verify", "-noout", "-text", "-nameopt", "compat"});
    EXPECT_NE(text.find("verify OK"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject: C=DE, ST=Bavaria, L=Munich, O=Example, OU=IT, CN=server1"), std::string::npos) << text;
    EXPECT_NE(text.find("DNS:server1.example.com, IP Address:127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("sha256WithRSAEncryption"), std::string::npos) << text;

    Subject back;
    EXPECT_TRUE(XSocketSSL_Utils::GetSubjectNameFromCSR(request.h, &back.name));
    EXPECT_EQ(back.Fields(), kServer1);
}

TEST(XSocketSSL_Utils, AnAlternativeNameOpenSSLRejectsLeavesItOut) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    Owned key(XSocketSSL_Utils::GenerateRSAKey(2048, nullptr));
    tqtest::CapturingDebug debug;
    Owned request(NewRequest(key.h, "server1"));
    ASSERT_NE(request.h, nullptr);
    size_t failed = debug.itsText.find("X509V3_EXT_conf failed.\r");
    EXPECT_NE(failed, std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("addSubjectAltName failed. Continuing...\r", failed), std::string::npos);
    std::string path = world.Scratch("Pending.csr");
    tqtest::WriteFileBytes(path, request.Str());
    std::string text = OpenSSL({"req", "-in", path, "-verify", "-noout", "-text"});
    EXPECT_NE(text.find("verify OK"), std::string::npos);
    EXPECT_EQ(text.find("Subject Alternative Name"), std::string::npos);
}

TEST(XSocketSSL_Utils, SubjectOfACertificateSignedByATestCA) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    std::string ca = world.Scratch("ca.pem"), caKey = world.Scratch("ca.key");
    tlstest::MakeSelfSigned(ca, caKey, "/CN=Test CA");
    std::string cert = world.Scratch("cert.pem");
    tlstest::MakeSigned(ca, caKey, cert, world.Scratch("cert.key"),
                        "/C=DE/ST=Bavaria/L=Munich/O=Example/OU=IT/CN=server1/emailAddress=ops@example.com", "",
                        world.Scratch("cert"));
    Owned data(MakeHandle(tqtest::ReadFileBytes(cert)));
    Subject subject;
    ASSERT_TRUE(XSocketSSL_Utils::GetSubjectNameFromX509(data.h, &subject.name));
    // The e-mail entry is none of the six and is passed over.
    EXPECT_EQ(subject.Fields(), kServer1);

    // Text that is no certificate, and a request read as a certificate.
    tqtest::CapturingDebug debug;
    Owned junk(MakeHandle("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
    Subject none;
    EXPECT_FALSE(XSocketSSL_Utils::GetSubjectNameFromX509(junk.h, &none.name));
    EXPECT_FALSE(XSocketSSL_Utils::GetSubjectNameFromCSR(data.h, &none.name));
    EXPECT_NE(debug.itsText.find("PEM_read_bio_X509 failed.\r"), std::string::npos);
    EXPECT_NE(debug.itsText.find("PEM_read_bio_X509_REQ failed.\r"), std::string::npos);
}

TEST(XSocketSSL_Utils, SubjectFieldsAreTheNamesOwnEntries) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    std::string key = world.Scratch("key.pem");
    OpenSSL({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key});
    const std::string s128(128, 's'), l128(128, 'l'), u64(64, 'u'), w64(64, 'w');
    struct Case {
        const char* what;
        std::string subj;  // as the tool's -subj takes it, in UTF-8
        std::vector<std::string> fields;
        const char* debugLine;  // expected in the debug output, or ""
    };
    const Case cases[] = {
        {"a separator inside a value", "/O=Example/CN=evil\\/O=Bank",
         {"", "", "", "Example", "", "evil/O=Bank"}, ""},
        // Mac Roman has "Ã¼" and "Î©", not the CJK characters
        // nor a carriage return.
        {"text beyond ASCII", "/C=CH/L=Z\xC3\xBCrich/O=\xE6\x9D\xB1\xE4\xBA\xAC Ltd/OU=a\rb/CN=\xCE\xA9mega",
         {"CH", "", "Z\x9F" "rich", "\xA5\xA5 Ltd", "a\xA5" "b", "\xBDmega"},
         "The subject's organizationName cannot be shown whole; it reads as \xA5\xA5 Ltd\r"},
        // Together over 511 bytes; of the four units the last counts.
        {"a long name", "/C=DE/ST=" + s128 + "/L=" + l128 + "/O=Example/OU=" + u64 + "/OU=" + u64 + "/OU=" + u64 + "/OU=" + w64 +
                            "/CN=server1",
         {"DE", s128, l128, "Example", w64, "server1"}, ""},
    };
    for (const Case& c : cases) {
        std::string cert = world.Scratch("cert.pem"), request = world.Scratch("req.pem");
        OpenSSL({"req", "-x509", "-key", key, "-utf8", "-subj", c.subj, "-days", "2", "-out", cert});
        OpenSSL({"req", "-new", "-key", key, "-utf8", "-subj", c.subj, "-out", request});
        Owned certData(MakeHandle(tqtest::ReadFileBytes(cert))), requestData(MakeHandle(tqtest::ReadFileBytes(request)));
        tqtest::CapturingDebug debug;
        Subject fromCert, fromRequest;
        EXPECT_TRUE(XSocketSSL_Utils::GetSubjectNameFromX509(certData.h, &fromCert.name)) << c.what;
        EXPECT_TRUE(XSocketSSL_Utils::GetSubjectNameFromCSR(requestData.h, &fromRequest.name)) << c.what;
        EXPECT_EQ(fromCert.Fields(), c.fields) << c.what;
        EXPECT_EQ(fromRequest.Fields(), c.fields) << c.what;
        EXPECT_NE(debug.itsText.find(c.debugLine), std::string::npos) << c.what << debug.itsText;
    }
}

TEST(XSocketSSL_Utils, MacRomanFieldsGoIntoARequestAsUTF8AndComeBack) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    Owned key(XSocketSSL_Utils::GenerateRSAKey(2048, nullptr));
    Subject subject;
    const std::vector<std::string> fields{"CH", "Z\x9F" "rich", "Gen\x8Fve", "\xBDmega \xDB", "IT", "server1"};
    for (int i = 0; i < SSLSubjectName::kFieldCount; i++)
        UString::CopyCStringToP(fields[size_t(i)].c_str(), subject.values[i], 255);
    Owned request(XSocketSSL_Utils::GenerateCSR(key.h, &subject.name, nullptr, nullptr));
    ASSERT_NE(request.h, nullptr);
    std::string path = world.Scratch("req.pem");
    tqtest::WriteFileBytes(path, request.Str());
    EXPECT_NE(OpenSSL({"req", "-in", path, "-noout", "-subject", "-nameopt", "oneline,-esc_msb"})
                  .find("C = CH, ST = Z\xC3\xBCrich, L = Gen\xC3\xA8ve, O = \xCE\xA9mega \xE2\x82\xAC, OU = IT, "
                        "CN = server1\n"),
              std::string::npos);
    Subject back;
    ASSERT_TRUE(XSocketSSL_Utils::GetSubjectNameFromCSR(request.h, &back.name));
    EXPECT_EQ(back.Fields(), fields);
}

TEST(XSocketSSL_Utils, OneLineNamesSplitAtEachCode) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
        bool found;
    };
    const Case cases[] = {
        {"/C=DE/ST=Bavaria/L=Munich/O=Example/OU=IT/CN=server1", kServer1, true},
        // Codes that are not among the six end the value before them and
        // are passed over.
        {"/CN=server1/SN=12345/O=Example/DC=com", {"", "", "", "Example", "", "server1"}, true},
        // Lower-case attribute codes stay inside the value.
        {"/O=a/b=c/CN=x=y", {"", "", "", "a/b=c", "", "x=y"}, true},
        {"/CN=", {"", "", "", "", "", ""}, true},
        {"no codes at all", {"", "", "", "", "", ""}, false},
        {"", {"", "", "", "", "", ""}, false},
    };
    for (const Case& c : cases) {
        Subject subject;
        EXPECT_EQ(bool(XSocketSSL_Utils::GetSubjectNameFromText(c.text, &subject.name)), c.found) << c.text;
        EXPECT_EQ(subject.Fields(), c.fields) << c.text;
    }
    // A field the caller does not want is not written and does not count.
    Subject subject;
    subject.name.fields[SSLSubjectName::kCommonName] = nullptr;
    EXPECT_FALSE(XSocketSSL_Utils::GetSubjectNameFromText("/CN=server1", &subject.name));
    // Values are cut at 255 bytes.
    std::string longName = "/O=" + std::string(300, 'x');
    Subject cut;
    EXPECT_TRUE(XSocketSSL_Utils::GetSubjectNameFromText(longName.c_str(), &cut.name));
    EXPECT_EQ(cut.Fields()[3], std::string(255, 'x'));
}

TEST(CCSRUtils, TheKeyFileIsPrivateAndTheRequestIsKeptBeside) {
    TQ_REQUIRE_TOOL("openssl");
    tlstest::SettingsWorld world;
    EXPECT_EQ(CCSRUtils::GetPrivateKey(), nullptr);
    Str255 date;
    CCSRUtils::GetCertItemLMDate(CCSRUtils::kPrivateKeyName, date);
    EXPECT_EQ(P(date), "");
    // An older key file that others could read is replaced, not written
    // into.
    std::string keyPath = world.Certificates() + "/SSLCertificateKeyFile";
    tqtest::WriteFileBytes(keyPath, "old");
    ASSERT_EQ(chmod(keyPath.c_str(), 0644), 0);
    Owned key(CCSRUtils::GeneratePrivateKey());
    ASSERT_NE(key.h, nullptr);
    EXPECT_EQ(ModeOf(keyPath), 0600u);
    EXPECT_EQ(tqtest::ReadFileBytes(keyPath), key.Str());
    EXPECT_NE(OpenSSL({"pkey", "-in", keyPath, "-check", "-noout"}).find("Key is valid"), std::string::npos);
    Owned loaded(CCSRUtils::GetPrivateKey());
    EXPECT_EQ(loaded.Str(), key.Str());

    Owned request(NewRequest(key.h, "DNS:server1.example.com"));
    CCSRUtils::SaveCertItem(request.h, CCSRUtils::kPendingRequestName);
    // A shorter item replaces a longer one whole; CRs read back as LFs.
    Owned shorter(MakeHandle("a\rb"));
    CCSRUtils::SaveCertItem(shorter.h, CCSRUtils::kPendingRequestName);
    Owned back(CCSRUtils::GetCertificateRequest());
    EXPECT_EQ(back.Str(), "a\nb");
    CCSRUtils::SaveCertItem(request.h, CCSRUtils::kPendingRequestName);
    Owned pending(CCSRUtils::GetCertificateRequest());
    Subject subject;
    EXPECT_TRUE(XSocketSSL_Utils::GetSubjectNameFromCSR(pending.h, &subject.name));
    EXPECT_EQ(subject.Fields(), kServer1);

    CCSRUtils::GetCertItemLMDate(CCSRUtils::kPendingRequestName, date);
    Str255 expected;
    XFile file((world.Certificates() + "/Pending.csr").c_str());
    file.GetDateModified().GetString_IUAbrevDate_IUAbrevTime(expected);
    EXPECT_EQ(P(date), P(expected));
    EXPECT_NE(P(date), "");
}

}  // namespace
