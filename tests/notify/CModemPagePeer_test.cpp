// Modem paging over a pseudo-terminal: a Python peer plays the Hayes modem
// and the TAP paging terminal, recomputing every block's checksum itself;
// the worker's waits run on the tests' tick clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "CModemPageConnection.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "ModemPeer.h"
#include "NotifyFixture.h"
#include "TestPeers.h"

using tqtest::MakeP;

namespace {

using tqtest::ModemPeer;

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

class ModemPeerTest : public tqtest::NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        itsServer = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
        gModemPageServer = itsServer;
    }
    void TearDown() override {
        gModemPageServer = nullptr;
        CObject::ForgetCObject(&itsServer);
        NotifyFixture::TearDown();
    }
    CModemPageService* AddService(UInt32 id, const std::string& device, const std::string& phone = "5551234") {
        auto* s = New<CModemPageService>(&CModemPageService::IModemPageService, id, MakeP("Service " + phone).data());
        s->SetTelNo(MakeP(phone).data());
        s->SetDeviceID(MakeP(device).data());
        s->SetPassword("s3cret"_p);
        s->SetModemInit("AT&F"_p);
        itsServer->AddPageService(s);
        return s;
    }
    void AddSubscriber(const std::string& name, const std::string& number, UInt32 service) {
        auto* u = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
        u->SetUserNumID(itsServer->NewUserNumID());
        u->SetUserID(MakeP(name).data());
        u->SetPagerNumber(MakeP(number).data());
        u->SetServiceID(service);
        itsServer->AddPageUser(u);
    }
    SInt16 Page(const std::string& who, const std::string& text, bool debug = false) {
        return itsServer->SendPage(MakeP(who).data(), text.data(), SInt32(text.size()), debug);
    }
    // Polls the server until done holds (false after 20 s); `advance`
    // moves the tick clock a second every 20 ms meanwhile.
    bool PollUntil(const std::function<bool()>& done, int ms = 20000, bool advance = false) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (int turn = 1; !done(); ++turn) {
            if (std::chrono::steady_clock::now() > end) return false;
            itsServer->Poll();
            usleep(2000);
            if (advance && turn % 10 == 0) Advance(1);
        }
        itsServer->Poll();
        return true;
    }
    std::vector<std::string> Failures() {
        std::vector<std::string> errors;
        for (const std::string& l : TakeLines())
            if (l.rfind("ERR!", 0) == 0) errors.push_back(l.substr(l.find("Modem")));
        return errors;
    }
    UInt32 itsSeconds = 0;
    // Moves the tick clock on.
    void Advance(UInt32 seconds) { AtSecond(itsSeconds += seconds); }

    CModemPageServer* itsServer = nullptr;
};

TEST_F(ModemPeerTest, PagesInARowGoOutInOneCallAsCheckedTAPBlocks) {
    tqtest::TempDir dir;
    ModemPeer peer({"--hold", dir.File("go")});
    ASSERT_FALSE(peer.Path().empty()) << peer.Output();
    AddService(5, peer.Path());
    AddSubscriber("alice", "0123456789", 5);
    std::string text;
    for (int i = 0; i < 500; ++i) text += char('a' + i % 26);
    ASSERT_EQ(Page("alice", text), 0);
    ASSERT_EQ(Page("alice", "second page"), 0);
    ASSERT_EQ(Page("alice", "third page"), 0);
    tqtest::WriteFileBytes(dir.File("go"), "");
    ASSERT_TRUE(PollUntil([&] { return peer.Count("HANGUP") == 1; })) << peer.Output();

    std::vector<std::string> events = peer.Events();
    ASSERT_GE(events.size(), 12u) << peer.Output();
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5),
              (std::vector<std::string>{"ATZ", "INIT AT&F", "DIAL 5551234", "CR", "LOGON s3cret"}));
    struct Block {
        std::string field, end, sum;
    };
    std::vector<Block> blocks;
    for (const std::string& e : events) {
        if (e.rfind("BLOCK ", 0) != 0) continue;
        std::vector<std::string> parts;
        size_t at = 0;
        while (at != std::string::npos) {
            size_t sp = e.find(' ', at);
            parts.push_back(e.substr(at, sp == std::string::npos ? sp : sp - at));
            at = sp == std::string::npos ? sp : sp + 1;
        }
        blocks.push_back({Unhex(parts[2]), parts[3], parts[4]});
    }
    ASSERT_EQ(blocks.size(), 5u) << peer.Output();
    EXPECT_EQ(blocks[0].field, "0123456789\r" + text.substr(0, 238));
    EXPECT_EQ(blocks[1].field, text.substr(238, 248));
    EXPECT_EQ(blocks[2].field, text.substr(486, 14) + "\r");
    EXPECT_EQ(blocks[3].field, "0123456789\rsecond page\r");
    EXPECT_EQ(blocks[4].field, "0123456789\rthird page\r");
    const char* ends[] = {"US", "US", "ETX", "ETX", "ETX"};
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].end, ends[i]) << i;
        EXPECT_EQ(blocks[i].sum, "ok") << i;
    }
    // One log-on, one sign-off, one hang-up.
    EXPECT_EQ(peer.Count("LOGON"), 1);
    EXPECT_EQ(peer.Count("EOT"), 1);
    EXPECT_EQ(events.back(), "HANGUP");
    EXPECT_EQ(events[events.size() - 2], "EOT");
    EXPECT_TRUE(Failures().empty());
}

TEST_F(ModemPeerTest, ResendsAbandonedBlocksAndSilenceFollowTheTerminal) {
    // Log-on: NAK, then "ID=" again, then accepted. Page 1: its block is
    // refused once and resent as it was. Page 2: abandoned with RS.
    // Page 3 (after a new call): no reply counts as accepted.
    tqtest::TempDir dir;
    ModemPeer peer({"--logon", "NAK,ID,ACK", "--blocks", "NAK,ACK,RS,SILENT", "--hold", dir.File("go")});
    ASSERT_FALSE(peer.Path().empty()) << peer.Output();
    AddService(5, peer.Path());
    AddSubscriber("bob", "77", 5);
    ASSERT_EQ(Page("bob", "one"), 0);
    ASSERT_EQ(Page("bob", "two"), 0);
    tqtest::WriteFileBytes(dir.File("go"), "");
    // The worker reports the abandoned page as it hangs up: its report can
    // reach the log after the terminal has seen the hang-up.
    std::vector<std::string> failures;
    ASSERT_TRUE(PollUntil([&] {
        for (std::string& f : Failures()) failures.push_back(std::move(f));
        return peer.Count("HANGUP") == 1 && !failures.empty();
    })) << peer.Output();
    for (std::string& f : Failures()) failures.push_back(std::move(f));
    EXPECT_EQ(peer.Count("LOGON s3cret"), 3);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0],
              "Modem Page Server Failure: Protocol error trying to send TAP message. Page may not have been sent for "
              "pager number 77. (Reply = 101)");

    ASSERT_EQ(Page("bob", "three"), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("HANGUP") == 2; }, 20000, true)) << peer.Output();
    std::vector<std::string> blocks;
    for (const std::string& e : peer.Events())
        if (e.rfind("BLOCK", 0) == 0) blocks.push_back(e.substr(e.find(' ', 6) + 1));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0], blocks[1]);
    EXPECT_EQ(peer.Count("EOT"), 1);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(ModemPeerTest, BusyIsRedialledTwiceAndAFullQueueDropsOnlyWhatDidNotFit) {
    ModemPeer peer({"--dial", "BUSY,BUSY,BUSY"});
    ASSERT_FALSE(peer.Path().empty()) << peer.Output();
    AddService(5, peer.Path());
    AddSubscriber("carol", "42", 5);
    ASSERT_EQ(Page("carol", "first"), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("DIAL") == 1 && peer.Count("HANGUP") == 1; })) << peer.Output();
    // While the worker waits to redial, 66 more pages arrive: 64 fit.
    for (int i = 1; i <= 66; ++i) ASSERT_EQ(Page("carol", "page " + std::to_string(i)), 0);
    std::vector<std::string> full = Failures();
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], "Modem Page Server Failure: Too many pages queued. Page not sent for pager number 42.");
    usleep(300000);
    EXPECT_EQ(peer.Count("DIAL"), 1) << "redialled before 600 ticks";
    Advance(10);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("DIAL") == 2 && peer.Count("HANGUP") == 2; })) << peer.Output();
    ASSERT_TRUE(PollUntil([&] { return peer.Count("BLOCK") == 64 && peer.Count("HANGUP") == 4; }, 30000, true))
        << peer.Output();
    std::vector<std::string> failures = Failures();
    ASSERT_EQ(failures.size(), 1u) << peer.Output();
    EXPECT_EQ(failures[0],
              "Modem Page Server Failure: Modem reported line busy. Page not sent for pager number 42. (Reply = 12)");
    EXPECT_EQ(peer.Count("DIAL"), 4);
    EXPECT_EQ(peer.Count("LOGON"), 1);
}

TEST_F(ModemPeerTest, DialFailuresAreReportedWithTheirCodes) {
    struct Case {
        std::string dial;
        std::string line;
    } cases[] = {
        {"NO DIALTONE,NO DIALTONE,NO DIALTONE", "Modem reported no dialtone. Page not sent for pager number 9. (Reply = 14)"},
        {"NO CARRIER,NO CARRIER,NO CARRIER", "Modem reported no carrier. Page not sent for pager number 9. (Reply = 13)"},
        // No answer to the dial within 60 s.
        {"SILENT,SILENT,SILENT", "Error while dialing. Page not sent for pager number 9. (Reply = 9)"},
    };
    UInt32 id = 1;
    for (const Case& c : cases) {
        ModemPeer peer({"--dial", c.dial});
        ASSERT_FALSE(peer.Path().empty()) << peer.Output();
        AddService(id, peer.Path());
        AddSubscriber(tqtest::Cat("u", std::to_string(id)), "9", id);
        ASSERT_EQ(Page(tqtest::Cat("u", std::to_string(id)), "x"), 0);
        ASSERT_TRUE(PollUntil([&] { return !itsLines->itsLines.empty(); }, 60000, true)) << c.dial << peer.Output();
        std::vector<std::string> failures = Failures();
        ASSERT_EQ(failures.size(), 1u) << c.dial;
        EXPECT_EQ(failures[0], "Modem Page Server Failure: " + c.line);
        // The terminal notes the last hang-up on its own time.
        EXPECT_TRUE(PollUntil([&] { return peer.Count("HANGUP") >= 3; })) << c.dial;
        EXPECT_EQ(peer.Count("DIAL"), 3) << c.dial;
        EXPECT_EQ(peer.Count("HANGUP"), 3) << c.dial;
        ++id;
    }
}

TEST_F(ModemPeerTest, PagerTextCannotBreakAFieldAndTheDebugTraceHidesThePassword) {
    ModemPeer peer;
    ASSERT_FALSE(peer.Path().empty()) << peer.Output();
    AddService(5, peer.Path());
    AddSubscriber("dave", "5", 5);
    tqtest::CapturingDebug debug;
    // "München" in Mac Roman, and bytes that are control bytes once their
    // top bit goes.
    ASSERT_EQ(Page("dave", "Down: M\x9Fnchen\r\n(\x82\x83\x84\x8A\x8D\x97\x9A\x9B)\x02\x1B", true), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("HANGUP") == 1; })) << peer.Output();
    std::string field;
    for (const std::string& e : peer.Events())
        if (e.rfind("BLOCK 1 ", 0) == 0) field = Unhex(e.substr(8, e.find(' ', 8) - 8));
    EXPECT_EQ(field, "5\rDown: M nchen  (        )  \r");
    EXPECT_NE(debug.itsText.find("attempting to write <1B>PG1****<0D>"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("attempting to write ATDT5551234<0D>"), std::string::npos);
    EXPECT_EQ(debug.itsText.find("s3cret"), std::string::npos);
    for (const std::string& l : itsLines->itsLines) EXPECT_EQ(l.find("s3cret"), std::string::npos);

    // Debug mode ends with the page that asked for it.
    debug.itsText.clear();
    ASSERT_EQ(Page("dave", "quiet"), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("HANGUP") == 2; })) << peer.Output();
    EXPECT_EQ(debug.itsText.find("attempting to write"), std::string::npos) << debug.itsText;
}

TEST_F(ModemPeerTest, NewSettingsEndTheCallAndTheNextPageDialsWithThem) {
    ModemPeer peer({"--blocks", "SILENT"});
    ASSERT_FALSE(peer.Path().empty()) << peer.Output();
    CModemPageService* service = AddService(5, peer.Path());
    AddSubscriber("erin", "1", 5);
    ASSERT_EQ(Page("erin", "one"), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("BLOCK") == 1; })) << peer.Output();
    // The settings change while the terminal's reply is awaited.
    service->SetTelNo("5559999"_p);
    itsServer->SavePrefSettings();
    ASSERT_EQ(Page("erin", "two"), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("HANGUP") == 2; }, 20000, true)) << peer.Output();
    std::vector<std::string> dials;
    for (const std::string& e : peer.Events())
        if (e.rfind("DIAL", 0) == 0 || e == "EOT" || e == "HANGUP") dials.push_back(e);
    EXPECT_EQ(dials, (std::vector<std::string>{"DIAL 5551234", "EOT", "HANGUP", "DIAL 5559999", "EOT", "HANGUP"}))
        << peer.Output();
}

TEST_F(ModemPeerTest, DisposeEndsAWaitingWorkerAtOnce) {
    ModemPeer peer({"--dial", "SILENT"});
    ASSERT_FALSE(peer.Path().empty()) << peer.Output();
    AddService(5, peer.Path());
    AddSubscriber("frank", "1", 5);
    ASSERT_EQ(Page("frank", "x"), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.Count("DIAL") == 1; })) << peer.Output();
    // The tick clock stands still: only the stop flag can end the wait.
    auto disposed = std::async(std::launch::async, [&] { CObject::ForgetCObject(&itsServer); });
    ASSERT_EQ(disposed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    gModemPageServer = nullptr;
}

// What a remote administrator can name as the device: a file, a FIFO, a
// link to a FIFO, a device that is no terminal. None is opened for use, so
// none is written or woken: inotify sees no open of the folder's entries.
TEST_F(ModemPeerTest, DevicesThatAreNoTerminalsAreNeverOpened) {
    ModemPeer modem;
    ASSERT_FALSE(modem.Path().empty()) << modem.Output();
    tqtest::TempDir dir;
    const std::string fifo = dir.File("fifo"), file = dir.File("file"), link = dir.File("modem");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    tqtest::WriteFileBytes(file, "kept\n");
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
    const std::string devices[] = {file, fifo, link, dir.File("missing"), "/dev/null"};
    UInt32 id = 1;
    for (const std::string& device : devices) {
        AddService(id, device);
        AddSubscriber("u" + std::to_string(id), std::to_string(id), id);
        ASSERT_EQ(Page(tqtest::Cat("u", std::to_string(id)), "x"), 0);
        ++id;
    }
    ASSERT_TRUE(PollUntil([&] { return itsLines->itsLines.size() >= 5; }, 30000, true));
    std::vector<std::string> failures = Failures();
    ASSERT_EQ(failures.size(), 5u);
    for (const std::string& f : failures) EXPECT_NE(f.find("Line error."), std::string::npos) << f;
    char events[4096];
    EXPECT_LE(read(watch, events, sizeof events), 0) << "a device of the folder was opened";
    close(watch);
    EXPECT_EQ(tqtest::ReadFileBytes(file), "kept\n");
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0);
    close(reader);
    EXPECT_TRUE(modem.Events().empty()) << modem.Output();
}

// A modem named by a link (as under /dev/serial/by-id) is the line the
// link leads to: it is checked there and dialled.
TEST_F(ModemPeerTest, AModemNamedByALinkIsDialled) {
    ModemPeer modem;
    ASSERT_FALSE(modem.Path().empty()) << modem.Output();
    tqtest::TempDir dir;
    const std::string link = dir.File("by-id-modem");
    ASSERT_EQ(symlink(modem.Path().c_str(), link.c_str()), 0);
    AddService(7, link);
    AddSubscriber("carol", "0123456789", 7);
    ASSERT_EQ(Page("carol", "through the link"), 0);
    ASSERT_TRUE(PollUntil([&] { return modem.Count("HANGUP") == 1; })) << modem.Output();
    EXPECT_EQ(modem.Count("EOT"), 1) << modem.Output();
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
