// The modem paging settings: their stored form in preference 2010 (read
// back by xmllint), what loading keeps, the checks of a subscriber, and
// one connection per paging service in use.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CPagerNotifier.h"
#include "NotifyFixture.h"
#include "XMemory.h"
#include "support/SettingsFolder.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

// The fixture also publishes its server through gModemPageServer. The notifier tests hand no
// server to CModemPagerNotifier, so the global has to name the same object the test fills with
// services and subscribers.
class ModemSettingsTest : public tqtest::NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        itsServer = NewServer();
        gModemPageServer = itsServer;
    }
    // The global is cleared before the server is released, so nothing can reach a dead server
    // through it while the base fixture is taken down.
    void TearDown() override {
        gModemPageServer = nullptr;
        CObject::ForgetCObject(&itsServer);
        NotifyFixture::TearDown();
    }
    // A server made here is not yet the global one. The caller sets gModemPageServer itself, as
    // the round trip test does for its second server.
    static CModemPageServer* NewServer() { return New<CModemPageServer>(&CModemPageServer::IModemPageServer); }
    CModemPageService* AddService(UInt32 id, const std::string& name, const std::string& phone,
                                  const std::string& device) {
        auto* s = New<CModemPageService>(&CModemPageService::IModemPageService, id, MakeP(name).data());
        s->SetTelNo(MakeP(phone).data());
        s->SetDeviceID(MakeP(device).data());
        itsServer->AddPageService(s);
        return s;
    }
    // The service number is stored without a check that such a service exists. The tests rely on
    // this to create subscribers that point to nothing, with 9, 7 or 0.
    CModemPageUser* AddSubscriber(UInt32 numID, const std::string& name, const std::string& number, UInt32 service) {
        auto* u = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
        u->SetUserNumID(numID);
        u->SetUserID(MakeP(name).data());
        u->SetPagerNumber(MakeP(number).data());
        u->SetServiceID(service);
        itsServer->AddPageUser(u);
        return u;
    }
    // The lambda must capture nothing, because Text takes a function and an untyped pointer. The
    // server therefore travels as that pointer and is cast back inside.
    static std::string Saved(const CModemPageServer* server) {
        return Text([](CStream* s, const void* m) { static_cast<const CModemPageServer*>(m)->SavePrefsXML(s); },
                    server);
    }
    void Load(const std::string& xml) { itsServer->LoadPrefsXML(xml.data(), SInt32(xml.size())); }
    // Turns the result and the message into one string. The message is read only after a refusal,
    // as it is not initialised here.
    std::string Validate(const std::string& who) {
        Str255 message;
        Boolean ok = itsServer->ValidatePagerID(MakeP(who).data(), message);
        return ok ? "OK" : P(message);
    }

    CModemPageServer* itsServer = nullptr;
};

TEST_F(ModemSettingsTest, SettingsRoundTripThroughPreference2010) {
    tqtest::SettingsFolder folder;
    // The name, telephone number, password and subscriber name together hold all five characters
    // that XML reserves: & < > " and '. An unescaped one would either break the document or come
    // back changed.
    CModemPageService* s = AddService(3, "Night & Day <Paging>", "555'1", "/dev/ttyUSB0");
    s->SetPassword(MakeP("p&w\"d<").data());
    s->SetModemInit("AT&F"_p);
    // These four values differ from the defaults of 7 bits, even parity, 1 stop bit and 9600 baud.
    // A setting lost on the way would therefore show up as its default.
    s->SetBits(8);
    s->SetParity(CModemPageService::kParityOdd);
    s->SetStopBits(2);
    s->SetBaudRate(2400);
    AddService(4, "Plain", "1", "ttyS1");
    AddSubscriber(17, "O'Neil & co", "12 34", 3);
    itsServer->SavePrefSettings();

    Handle stored = gPrefs->GetPrefHandle(CModemPageServer::kPrefModemPageSettings);
    ASSERT_NE(stored, nullptr);
    // The length comes from the handle, since the stored text is not relied on to end in a zero
    // byte. The copy is taken before the handle is disposed.
    const std::string xml(*stored, size_t(XGetHandleSize(stored)));
    XDisposeHandle(stored);
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("m.xml"), xml);
    // The XPath stands between single quotes in the shell command, so a path passed here must not
    // contain one. string() returns the value with its entities resolved, which is what the
    // expected texts show.
    auto attr = [&](const std::string& path) {
        return tqtest::OracleLine("xmllint --xpath 'string(" + path + ")' " + dir.File("m.xml"));
    };
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@name"), "Night & Day <Paging>");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@password"), "p&w\"d<");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@phone"), "555'1");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@parity"), "odd");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@databits"), "8");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@stopbits"), "2");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@baud"), "2400");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[1]/@modeminit"), "AT&F");
    EXPECT_EQ(attr("/modempagesettings/modempageservice[2]/@deviceid"), "ttyS1");
    EXPECT_EQ(attr("/modempagesettings/modempageuser/@name"), "O'Neil & co");
    EXPECT_EQ(attr("/modempagesettings/modempageuser/@id"), "17");
    EXPECT_EQ(attr("/modempagesettings/modempageuser/@service"), "3");
    EXPECT_EQ(attr("/modempagesettings/modempageuser/@pagerid"), "12 34");
    // Two services and one subscriber make three elements directly under the root.
    EXPECT_EQ(attr("count(/modempagesettings/*)"), "3");

    CModemPageServer* again = NewServer();
    gModemPageServer = again;
    again->LoadPrefSettings();
    // Comparing the whole text also covers the attributes that were not queried one by one above.
    // It holds only if loading and saving lose nothing and keep the order.
    EXPECT_EQ(Saved(again), xml);
    CModemPageService* read = again->FindPageService("Night & Day <Paging>"_p);
    ASSERT_NE(read, nullptr);
    Str255 password;
    read->GetPassword(password);
    EXPECT_EQ(P(password), "p&w\"d<");
    CObject::ForgetCObject(&again);
    // The global must name the fixture's server again, as the second one is gone.
    gModemPageServer = itsServer;
}

TEST_F(ModemSettingsTest, LoadingKeepsWhatItCanAndGivesEverySubscriberItsOwnID) {
    // This subscriber exists before the load and holds id 5, which the XML claims again for
    // "taken". Loading adds to the list, so both must end up in it.
    AddSubscriber(5, "kept", "1", 0);
    // A service needs both an id and a name, and must sit directly under the root. In "Upper" the
    // parity is accepted in capitals, while 9 data bits and 3 stop bits are ignored, giving
    // 7even1. "Space" is valid throughout and gives 8space2 at 300 baud. A subscriber with a
    // missing or empty name is dropped.
    std::string xml =
        "<modempagesettings>"
        "<modempageservice name='no id'/><modempageservice id='1'/>"
        "<modempageservice id='2' name='Upper' parity='EVEN' databits='9' stopbits='3'/>"
        "<modempageservice id='3' name='Space' parity='space' databits='8' stopbits='2' baud='300'/>"
        "<modempageservice id='4' name='Odd name' parity='bogus' databits='-7'/>"
        "<other><modempageservice id='9' name='too deep'/></other>"
        "<modempageuser name='taken' id='5'/><modempageuser id='6'/><modempageuser id='7' name=''/>";
    // None of these forty has an id, so each needs a fresh one that is neither zero nor already in
    // use.
    for (int i = 0; i < 40; ++i) xml += "<modempageuser name='n" + std::to_string(i) + "' service='2'/>";
    // This service has an id and a name but follows the closing root tag, so it must not be
    // loaded.
    xml += "</modempagesettings><modempageservice id='8' name='outside'/>";
    Load(xml);

    std::vector<std::string> services;
    // Lists count from 1, so the last valid index is GetNumItems() itself.
    for (SInt32 i = 1; i <= itsServer->GetPageServiceList()->GetNumItems(); ++i) {
        auto* s = static_cast<CModemPageService*>(itsServer->GetPageServiceList()->NthItem(i));
        Str255 name;
        s->GetServiceName(name);
        services.push_back(P(name) + " " + std::to_string(s->GetBits()) + CModemPageService::LookupParity(s->GetParity()) +
                           std::to_string(s->GetStopBits()) + " " + std::to_string(s->GetBaudRate()));
    }
    // Out-of-range values and unknown parity names keep the defaults.
    EXPECT_EQ(services, (std::vector<std::string>{"Upper 7even1 9600", "Space 8space2 300", "Odd name 7even1 9600"}));

    // One subscriber from before the load, "taken" and the forty generated ones make 42. This is
    // an assertion because the loop below indexes up to that number.
    ASSERT_EQ(itsServer->GetPageUserCount(), 42);
    std::set<UInt32> ids;
    for (SInt32 i = 1; i <= 42; ++i) {
        auto* u = static_cast<CModemPageUser*>(itsServer->GetPageUserList()->NthItem(i));
        EXPECT_NE(u->GetUserNumID(), 0u);
        ids.insert(u->GetUserNumID());
    }
    // The set folds equal ids together, so a size of 42 means that no two subscribers share one.
    EXPECT_EQ(ids.size(), 42u);
    // Element 0 of a Pascal string is its length. "kept" gives 4, whereas "taken" would give 5.
    EXPECT_EQ(itsServer->FindPageUser(5)->GetUserIDPtr()[0], 4);  // "kept" keeps 5
    // Names are matched with regard to case: "n7" leads to service 2 and "N7" is unknown, reported
    // as -1.
    EXPECT_EQ(itsServer->GetServiceIDFromPagerID("n7"_p), 2);
    EXPECT_EQ(itsServer->GetServiceIDFromPagerID("N7"_p), -1);

    tqtest::CapturingDebug debug;
    // The end tag does not match the open element. The parse error must appear as debug text and
    // must not leave the call as an exception.
    Load("<modempagesettings></modempageuser>");
    EXPECT_NE(debug.itsText.find("Error: "), std::string::npos) << debug.itsText;
}

TEST_F(ModemSettingsTest, EachIncompleteSubscriberGetsItsReason) {
    AddService(1, "Metro", "5551234", "/dev/ttyS0");
    // A telephone number of only a space and a tab counts as missing, as do a port or a pager ID
    // made of spaces.
    AddService(2, "No Phone", " \t", "/dev/ttyS0");
    AddService(3, "No Port", "5551234", "  ");
    AddSubscriber(11, "ok", "123", 1);
    AddSubscriber(12, "nonumber", " ", 1);
    AddSubscriber(13, "noservice", "123", 9);
    AddSubscriber(14, "nophone", "123", 2);
    AddSubscriber(15, "noport", "123", 3);
    // Each incomplete subscriber lacks exactly one thing, so the table does not settle which
    // reason wins when several apply. The entry "OK" differs from the subscriber "ok" only in case
    // and is therefore unknown.
    struct Case {
        const char* who;
        const char* message;
    } cases[] = {
        {"ok", "OK"},
        {"", "No subscriber is specified."},
        {"OK", "There is no subscriber named \"OK\"."},
        {"nonumber", "The pager ID for subscriber \"nonumber\" has not been specified."},
        {"noservice", "There is no paging service specified for the subscriber \"noservice\"."},
        {"nophone", "The telephone number for paging service \"No Phone\" has not been specified."},
        {"noport", "The modem port for service \"No Port\" has not been specified."},
    };
    for (const Case& c : cases) EXPECT_EQ(Validate(c.who), c.message) << c.who;

    CUser* user = AddUser("Ops", CUser::kMethodModemPager);
    CModemPagerNotifier* pager = user->GetModemPagerInfo();
    pager->SetPagerID("nophone"_p);
    Str255 text;
    // The notifier knows only the subscriber's name, yet must give the same sentence as
    // ValidatePagerID, found by way of the subscriber's service.
    EXPECT_FALSE(pager->IsConfigured(text));
    EXPECT_EQ(P(text), "The telephone number for paging service \"No Phone\" has not been specified.");
    EXPECT_TRUE(pager->GetServiceName(text));
    EXPECT_EQ(P(text), "No Phone");
    EXPECT_EQ(CModemPagerNotifier::GetPagerUserCount(), 5);
    Handle names = CModemPagerNotifier::GetPagerUserNames();
    // The names come in the order they were added, and each one ends in a carriage return,
    // including the last. The caller disposes of the handle.
    EXPECT_EQ(std::string(*names, size_t(XGetHandleSize(names))), "ok\rnonumber\rnoservice\rnophone\rnoport\r");
    XDisposeHandle(names);
    EXPECT_EQ(pager->CustomNotify(nullptr, "x", 1), -1);
}

TEST_F(ModemSettingsTest, OneConnectionPerServiceInUseUntilTheServiceGoes) {
    tqtest::CapturingDebug debug;
    // No such port: the workers fail to open it and wait to try again.
    AddService(1, "One", "1", "/nonexistent/port");
    AddService(2, "Two", "2", "/nonexistent/port");
    // "a" and "b" share service 1 and "c" uses service 2, so three subscribers need two
    // connections. Service 7 of "orphan" does not exist.
    AddSubscriber(11, "a", "1", 1);
    AddSubscriber(12, "b", "2", 1);
    AddSubscriber(13, "c", "3", 2);
    AddSubscriber(14, "orphan", "4", 7);
    // The result 0 means that the page was accepted, not that it was sent: the port cannot be
    // opened, and that failure belongs to the worker.
    EXPECT_EQ(itsServer->SendPage("a"_p, "x", 1, FALSE), 0);
    EXPECT_EQ(itsServer->SendPage("b"_p, "x", 1, FALSE), 0);
    EXPECT_EQ(itsServer->GetConnectionCount(), 1);
    EXPECT_EQ(itsServer->FindModemConnection("a"_p), itsServer->FindModemConnection("b"_p));
    EXPECT_EQ(itsServer->SendPage("c"_p, "x", 1, FALSE), 0);
    EXPECT_EQ(itsServer->GetConnectionCount(), 2);

    // The text is compared as a whole below, so what the earlier sends wrote has to go first.
    debug.itsText.clear();
    // A missing service and an unknown name end in the same message, because neither yields a
    // connection. An empty name has a message of its own.
    EXPECT_EQ(itsServer->SendPage("orphan"_p, "x", 1, FALSE), -1);
    EXPECT_EQ(itsServer->SendPage("A"_p, "x", 1, FALSE), -1);
    EXPECT_EQ(itsServer->SendPage(""_p, "x", 1, FALSE), -1);
    EXPECT_EQ(debug.itsText,
              "SendPage: AddConnection failed for orphan.\rSendPage: AddConnection failed for A.\r"
              "SendPage: Destination name is empty.\r");

    // Subscribers of a removed service stay in the list with service 0. Its connection also
    // remains until the settings are saved, so the count is still 2 here and drops to 1 after
    // SavePrefSettings.
    itsServer->RemovePageService(1);
    EXPECT_EQ(itsServer->FindPageUser(11)->GetServiceID(), 0u);
    EXPECT_EQ(itsServer->FindPageUser(12)->GetServiceID(), 0u);
    EXPECT_EQ(itsServer->FindPageUser(13)->GetServiceID(), 2u);
    EXPECT_EQ(itsServer->GetConnectionCount(), 2);
    itsServer->SavePrefSettings();
    EXPECT_EQ(itsServer->GetConnectionCount(), 1);
    EXPECT_NE(itsServer->FindModemConnection("c"_p), nullptr);
    EXPECT_EQ(Validate("a"), "There is no paging service specified for the subscriber \"a\".");
}

TEST_F(ModemSettingsTest, TheModemListGrowsWithTheSerialPorts) {
    std::vector<std::string> seen;
    itsServer->DoForPageModems1(
        [](CObject* m, void* data) {
            Str255 name;
            static_cast<CModemPageModem*>(m)->GetModemName(name);
            static_cast<std::vector<std::string>*>(data)->push_back(P(name));
        },
        &seen);
    const size_t first = seen.size();
    // A second update must recognise the ports already listed. If it appended them again, the
    // count would double on any machine that has ports.
    itsServer->UpdateModemList();
    seen.clear();
    itsServer->DoForPageModems1([](CObject*, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(""); },
                                &seen);
    EXPECT_EQ(seen.size(), first);
    // Only ports with a device entry in sysfs count. A pattern that matches nothing stays as
    // literal text and fails the -e test, so a machine without ports gives 0. The line break that
    // wc prints is added to the expected number below.
    std::string expected = tqtest::RunOracle(
        "for d in /sys/class/tty/ttyS* /sys/class/tty/ttyUSB* /sys/class/tty/ttyACM*; do "
        "[ -e \"$d/device\" ] && echo x; done | wc -l");
    EXPECT_EQ(std::to_string(first) + "\n", expected);
}

}  // namespace
