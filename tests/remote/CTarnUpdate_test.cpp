// The writer of updates and replies: the forms byte for byte, and every
// produced message, with hostile names, read back by Python's expat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnUpdate.h"
#include "RXMLWriter.h"
#include "SKHandleLock.h"
#include "TestSupport.h"
#include "support/Unconnected.h"
#include "UString.h"
#include "XMemory.h"

namespace {

std::string Text(CHandleStream* stream) {
    Handle h = stream->GetBufferHandle();
    SKHandleLock lock(h);
    return std::string(*h, size_t(stream->Size()));
}

// The update written for a receiver of this version and address view.
std::string Render(TarnEventCode code, const std::vector<std::string>& params, UInt32 version,
                   const char* localhost = "127.0.0.1") {
    CTarnUpdate* update = New<CTarnUpdate>(&CTarnUpdate::ITarnUpdate, code, static_cast<CTarnConnection*>(nullptr));
    for (const std::string& p : params) update->AddParam(p.data(), SInt32(p.size()));
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    update->Write(out, version, tqtest::MakeP(localhost).data());
    std::string text = Text(out);
    out->Dispose();
    update->Dispose();
    return text;
}


std::string Escaped(const std::string& raw) {
    std::vector<unsigned char> p = tqtest::MakeP(raw);
    RXMLWriter::EncodeStringASCII(p.data());
    return tqtest::P(p.data());
}

}  // namespace

TEST(CTarnUpdate, WritesTheRowsFormsForEachReceiver) {
    struct Case {
        TarnEventCode code;
        std::vector<std::string> params;
        UInt32 version;
        const char* localhost;
        const char* expected;
    } cases[] = {
        // "(5)" attributes only to 0.5 receivers, and only when not empty.
        {0x40014, {"v1", "3", "x", ""}, 4, "127.0.0.1", "<KU_statuschange name='v1' status='3'>"
                                                        "</KU_statuschange>"},
        {0x40014, {"v1", "3", "x", "", "<b>"}, 5, "127.0.0.1",
         "<KU_statuschange name='v1' status='3' sound='x'><b></KU_statuschange>"},
        {0x40014, {"v1", "3", "x", "9", ""}, 5, "127.0.0.1",
         "<KU_statuschange name='v1' status='3' sound='x' delay='9'></KU_statuschange>"},
        // "?" attributes left out when empty; no content: an empty element.
        {0x40003, {"g1", "4", "2", "", "", "1"}, 5, "127.0.0.1",
         "<KU_mapstatuschange name='g1' status='4' down='2' okay='1'/>"},
        {0x4002A, {"v7", "", "", "", "body"}, 5, "127.0.0.1", "<KU_fontchange name='v7'>body</KU_fontchange>"},
        {0x4003A, {"g2", "1", "", ""}, 5, "127.0.0.1", "<KU_shadowchange name='g2' shadow='1'></KU_shadowchange>"},
        {0x4003A, {"g2", "0", "v1", ""}, 5, "127.0.0.1",
         "<KU_shadowchange name='g2' shadow='0'><vertices>v1</vertices></KU_shadowchange>"},
        {0x4000D, {"g3", "", ""}, 5, "127.0.0.1", "<KU_acknowledge name='g3'><msg></msg><vertices></vertices>"
                                                  "</KU_acknowledge>"},
        // "+" is filled with the receiver's view of the server.
        {0x4003B, {"v2", "http://${LOCALHOST}:80/", "x"}, 5, "127.0.0.1",
         "<KU_urlchange name='v2' url='http://127.0.0.1:80/'>x</KU_urlchange>"},
        {0x4003B, {"v2", "http://${LOCALHOST}:80/", "x"}, 5, "10.1.2.3",
         "<KU_urlchange name='v2' url='http://10.1.2.3:80/'>x</KU_urlchange>"},
        // Bytes above 0x7F leave as references, wherever they stand.
        {0x40002, {"g\x8E", "u", "\xA5"}, 5, "127.0.0.1", "<KU_renamemap name='g&#233;' user='u'>&#8226;</KU_renamemap>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Render(c.code, c.params, c.version, c.localhost), c.expected) << c.expected;

    tqtest::CapturingDebug debug;
    EXPECT_EQ(Render(0x40014, {}, 5), "");
    EXPECT_EQ(Render(0x40010, {"x"}, 5), "");
    EXPECT_EQ(debug.itsText, "TarnUpdate has zero params.\rTarnUpdate not implemented.\r");
}

TEST(CTarnUpdate, EveryRowsCodeIsItsClassAndRow) {
    for (SInt32 i = 0; i < UTarnTables::kCommandCount; i++)
        EXPECT_EQ(UTarnTables::Commands()[i].code, 0x10000u + UInt32(i)) << UTarnTables::Commands()[i].name;
    for (SInt32 i = 0; i < UTarnTables::kEditCount; i++)
        EXPECT_EQ(UTarnTables::Edits()[i].code, 0x80000u + UInt32(i)) << UTarnTables::Edits()[i].name;
    // Updates: goodbye (0x40010) is written by the connection, not the table.
    UInt32 previous = 0x3FFFF;
    for (SInt32 i = 0; i < UTarnTables::kUpdateCount; i++) {
        UInt32 code = UTarnTables::Updates()[i].code;
        EXPECT_EQ(code >> 16, 4u);
        EXPECT_EQ(code, previous + ((previous + 1 == 0x40010) ? 2 : 1)) << UTarnTables::Updates()[i].name;
        previous = code;
    }
    EXPECT_EQ(previous, 0x4003Bu);
    for (SInt32 i = 0; i < UTarnTables::kIncomingUpdateCount; i++) {
        Str255 name;
        UTarnTables::LookupEventCodeName(UTarnTables::IncomingUpdates()[i].code, name);
        EXPECT_EQ(tqtest::P(name), UTarnTables::IncomingUpdates()[i].name);
    }
    Str255 unknown;
    UTarnTables::LookupEventCodeName(0x4003B, unknown);
    EXPECT_EQ(tqtest::P(unknown), "UNKNOWN:0004003B");
}

TEST(CTarnUpdate, RepliesAndGoodbyeHaveTheirForms) {
    tarntest::Unconnected c;
    c.itsEvent->SetEventCode(KC_quit);
    c.itsEvent->SetEventID(7);
    c.itsConnection->KROkay(c.itsEvent);
    c.itsConnection->KRUnknown(c.itsEvent);
    c.itsConnection->KRAuthRequired(c.itsEvent);
    c.itsEvent->SetEventCode(0x80003);  // an edit: no 301 reply at all
    c.itsConnection->KRAuthRequired(c.itsEvent);
    c.itsConnection->KU_Goodbye("a<b & \"c\"");
    c.itsConnection->KROkay(c.itsEvent);  // after the goodbye: dropped
    EXPECT_EQ(c.Output(),
              "<KR id='7' response='200'/><KR id='7' response='599'>Unknown Tarn Event</KR>"
              "<KR id='7' response='301'/><KU_goodbye>a&lt;b &amp; &quot;c&quot;</KU_goodbye>");
    EXPECT_FALSE(c.itsConnection->IsOutputOpen());
}

TEST(CTarnUpdate, HostileNamesParseInPythonAsTheirMacRomanText) {
    std::string raw = "a'<&\">b";
    for (int b = 0x80; b <= 0xFF; b++) raw.push_back(char(b));
    // Short enough that every escaped name fits an attribute's 255 bytes.
    std::vector<std::string> names = {raw.substr(0, 7)};
    for (size_t i = 7; i < raw.size(); i += 24) names.push_back(raw.substr(i, 24));
    std::string wire;
    for (const std::string& name : names) {
        std::string n = Escaped(name);
        wire += Render(0x40002, {n, n, n}, 5);
        wire += Render(0x4003B, {n, "http://${LOCALHOST}/" + n, n}, 5);
    }
    tarntest::Unconnected c;
    c.itsConnection->KU_Goodbye(raw.c_str());
    wire += c.Output();
    for (char ch : wire) ASSERT_LT((unsigned char)ch, 0x80) << "the wire is ASCII";

    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("wire"), wire);
    std::string expected;
    for (const std::string& name : names) expected += tqtest::Hex(name) + "\n";
    tqtest::WriteFileBytes(dir.File("names"), expected);
    std::string result = tqtest::OracleLine("python3 " + std::string(TQ_TEST_DATA_DIR) + "/check_wire.py " +
                                            dir.File("wire") + " " + dir.File("names"));
    EXPECT_EQ(result, "ok " + std::to_string(2 * names.size() + 1) + " messages");
}
