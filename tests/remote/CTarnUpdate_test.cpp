// The writer of updates and replies: the forms byte for byte, and every
// produced message, with hostile names, read back by Python's expat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnListener.h"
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

// Shared, each receiver still gets the bytes written for it alone: the
// receivers' forms come in mixed order, and a new update started in the
// middle of the sharing is never answered with the old one's bytes.
TEST(CTarnUpdate, SharedWritingGivesEachReceiverTheBytesOfItsOwnForm) {
    struct Receiver {
        UInt32 version;
        const char* localhost;
    };
    const Receiver receivers[] = {{5, "127.0.0.1"}, {4, "127.0.0.1"}, {5, "10.1.2.3"},
                                  {5, "127.0.0.1"}, {4, "10.1.2.3"},  {5, "10.1.2.3"}};
    struct Case {
        TarnEventCode code;
        std::vector<std::string> params;
    } cases[] = {
        {0x40014, {"v1", "3", "Bell", "0:60:10:2", "v1,"}},        // version-gated attributes
        {0x4003B, {"v2", "http://${LOCALHOST}:80/", "v2,"}},      // the receiver's view of the server
        {0x4003B, {"v2", "x", "<b>${LOCALHOST}</b>"}},            // content is no template
        {0x40002, {"g\x8E", "u", "\xA5"}},                        // references
        {0x40003, {"g1", "4", "2", "", "", "1"}},                 // an empty element
    };
    for (const Case& c : cases) {
        CTarnUpdate* update = New<CTarnUpdate>(&CTarnUpdate::ITarnUpdate, c.code, static_cast<CTarnConnection*>(nullptr));
        for (const std::string& p : c.params) update->AddParam(p.data(), SInt32(p.size()));
        update->BeginSharing();
        for (const Receiver& r : receivers) {
            CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
            update->Write(out, r.version, tqtest::MakeP(r.localhost).data());
            EXPECT_EQ(Text(out), Render(c.code, c.params, r.version, r.localhost)) << r.version << " " << r.localhost;
            out->Dispose();
        }
        // The next update of the same object, within the same sharing.
        update->Reset();
        update->SetEventCode(0x40014);
        for (const char* p : {"v9", "1", "", "", "v9,"}) update->AddParamC(p);
        for (const Receiver& r : receivers) {
            CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
            update->Write(out, r.version, tqtest::MakeP(r.localhost).data());
            EXPECT_EQ(Text(out), Render(0x40014, {"v9", "1", "", "", "v9,"}, r.version, r.localhost));
            out->Dispose();
        }
        update->EndSharing();
        update->Dispose();
    }
}

// A listener's broadcast: every connection that has the object open but
// the one that caused the change gets the update in its protocol version,
// one that has not opened it nothing; the next broadcast is the next
// update's bytes, not the last one's.
TEST(CTarnUpdate, ABroadcastGivesEachDependentButTheCauseItsForm) {
    tarntest::Unconnected newer, older, newer2, cause, outsider;
    older.Received(KC_version, {"0.4"});
    ASSERT_EQ(older.itsConnection->GetProtocolVersion(), CTarnConnection::kVersion04);
    CTarnListener* object = New<CTarnListener>(&CTarnListener::ITarnListener);
    for (tarntest::Unconnected* c : {&newer, &older, &cause, &newer2}) c->itsConnection->DependUpon(object);
    const std::vector<std::vector<std::string>> changes = {{"v1", "3", "Bell", "0:60:10:2", "v1,"},
                                                           {"v1", "1", "", "", "v1,"}};
    for (const auto& params : changes) {
        CTarnUpdate* update = object->StartTarnUpdate(KU_statuschange, cause.itsConnection);
        for (const std::string& p : params) update->AddParam(p.data(), SInt32(p.size()));
        object->SendTarnUpdate();
        for (tarntest::Unconnected* c : {&newer, &older, &newer2}) {
            Str255 localhost;
            c->itsConnection->GetLocalhostText(localhost);
            EXPECT_EQ(c->Output(), Render(KU_statuschange, params, c->itsConnection->GetProtocolVersion(),
                                          tqtest::P(localhost).c_str()));
        }
        EXPECT_EQ(cause.Output(), "");
        EXPECT_EQ(outsider.Output(), "");
    }
    EXPECT_NE(Render(KU_statuschange, changes[0], 4), Render(KU_statuschange, changes[0], 5));
    object->Dispose();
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
