// BoltWatch devices against a Python agent on 127.0.0.1 that answers each
// status request with the reply a test gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CBoltWatchInfo.h"
#include "CPktTimer.h"
#include "CRouterChartData.h"
#include "CStripChartDataList.h"
#include "XFile.h"
#include "MacRomanLiteral.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "support/ChartPoints.h"
#include "support/DatagramProbeFixture.h"

namespace {

// Checks how a BoltWatch device turns the raw counters of a status reply into percentages, rates
// and chart values, and which replies it accepts. Status builds a reply as bytes, Agent hands it
// to a Python process and points the device at that process's port, and Turn then moves the clock
// so that the device asks and reads. Afterwards the tests compare the information text, cut out by
// BoltText, with lines built by Head and DiskLine. The agent has to run before the first turn,
// because its port is known only then.
struct Disk {
    std::string name;
    UInt32 transfers;
};

// A status reply of `length` bytes (at least 300): bytes past 300 are 0xEE.
std::string Status(SInt32 users, std::vector<UInt32> cpu, const std::vector<Disk>& disks, size_t length = 300) {
    // Zero filling makes a disk that is not given read as an empty name with 0 transfers. Numbers
    // go in big-endian: users at 4, CPU counters from 8, disk entries of 28 bytes from 112.
    std::string reply(length, '\0');
    for (size_t i = 300; i < length; ++i) reply[i] = char(0xEE);
    auto put = [&reply](size_t at, UInt32 v) {
        unsigned char b[4];
        PutBE32(b, v);
        reply.replace(at, 4, reinterpret_cast<char*>(b), 4);
    };
    put(4, UInt32(users));
    for (size_t i = 0; i < cpu.size(); ++i) put(8 + 4 * i, cpu[i]);
    for (size_t i = 0; i < disks.size(); ++i) {
        // The count opens an entry and the name lies 12 bytes in, so disk 3 has its count at 196
        // and its name at 208. A name over 16 bytes would run into the next entry.
        put(112 + 28 * i, disks[i].transfers);
        reply.replace(112 + 28 * i + 12, disks[i].name.size(), disks[i].name);
    }
    return reply;
}

// The information text's lines, as the device prints them.
std::string Head(SInt32 users, const char* user, const char* nice, const char* syst, const char* idle) {
    return "≤B5≥BoltWatch Statistics≤0P≥\r  ≤4≥Users:≤0≥ ≤2U#BzUs≥"_mr + std::to_string(users) + "≤P0≥\r"_mr +
           "  ≤4≥CPU:≤0≥   "_mr + user + " % User, " + nice + " % Nice\r         " + syst + " % Syst, " + idle +
           " % Idle\r";
}
// The caller pads or cuts the name to four characters and right-aligns the rate to six, so the
// expected widths stand in the test itself.
std::string DiskLine(const char* name, const char* rate, UInt32 count) {
    return "  ≤4≥Disk "_mr + std::string(name) + ":≤0≥  "_mr + rate + " xfer/s ≤I3G≥("_mr + std::to_string(count) +
           " xfers)≤P0M≥\r"_mr;
}

class BoltWatchPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override { SetUpProbes(); }

    // The agent on a port of its own, answering with the replies in order;
    // the device is set to ask that port.
    std::unique_ptr<tqtest::PeerProcess> Agent(CRouter* device, const std::vector<std::string>& replies,
                                               bool otherPort = false) {
        std::vector<std::string> args;
        if (otherPort) args.push_back("--other-port");
        // Replies hold zero bytes, which a command-line argument cannot carry, hence the hex.
        for (const std::string& r : replies) args.push_back(tqtest::Hex(r));
        UInt16 port = 0;
        auto agent = StartPythonPeer("boltwatch_agent.py", args, &port);
        EXPECT_NE(port, 0) << agent->Output();
        SetParams(device, port, {});
        return agent;
    }
    // The BoltWatch section of the device's information text.
    static std::string BoltText(CRouter* device) {
        std::string text = LongInfo(device);
        size_t from = text.find("BoltWatch Statistics");
        if (from == std::string::npos) return "";
        // With no '\r' before the section, rfind gives npos, and npos + 1 wraps to 0, the start of
        // the text.
        from = text.rfind('\r', from) + 1;
        size_t to = text.find("xfers)"_mr, from);
        // The first find reached disk 0; six more reach the seventh disk's line, where the section
        // is cut. With fewer lines the rest of the text is returned, so a failed comparison shows
        // it.
        for (int disk = 1; disk < 7 && to != std::string::npos; ++disk) to = text.find("xfers)", to + 1);
        return to == std::string::npos ? text.substr(from) : text.substr(from, text.find('\r', to) + 1 - from);
    }
};

TEST_F(BoltWatchPeer, FirstReplyIsMeasuredAgainstZeroCountersTheSecondOverTheInterval) {
    // The names try the edges: wd1longer is printed as wd1l, an empty name as four spaces, and the
    // byte 0xB2, which opens a style mark in the text, as '<'.
    const std::vector<Disk> first = {{"sd0", 600}, {"", 0}, {"wd1longer", 1200}, {"x\xB2y", 7}};
    std::vector<Disk> second = first;
    CBoltWatchRouter* d = AddKind<CBoltWatchRouter>("127.0.0.1", kBoltWatch);
    ASSERT_NE(d, nullptr);
    const UInt32 interval = UInt32(d->GetTimer()->GetPollInterval());  // seconds
    d->GetTimer()->SetPreciseTiming(TRUE);  // the jump to the next poll is no stall
    // A gain of 6 * interval over interval seconds is 6 per second, whatever the poll interval is.
    // Disks 1 and 2 keep their counts and must show 0.
    second[0].transfers += 6 * interval;
    second[3].transfers += 2 * interval;
    auto agent = Agent(d, {Status(12, {10, 20, 30, 40}, first), Status(15, {60, 20, 55, 65}, second)});
    tqtest::TempDir dir;
    XFile file(dir.File("BzUs").c_str());
    auto* users = New<CRouterChartData>(&CRouterChartData::IRouterChartData, static_cast<CRouter*>(d),
                                        FourCC("BzUs"), &file);
    // Appended before the first turn, so that it records both replies.
    d->GetChartDataList()->Append(users);
    EXPECT_TRUE(tqtest::ChartValues(users).empty()) << "no record before the first reply";

    Turn(600, 3000, [&] { return d->GetStatus() == kNodeUp; });
    ASSERT_EQ(d->GetStatus(), kNodeUp) << agent->Output();
    EXPECT_NE(agent->Output().find("request 000000010000000f "), std::string::npos) << agent->Output();
    // Tick 600: the counters over 10 seconds since tick 0.
    EXPECT_EQ(BoltText(d), Head(12, "10.0", "20.0", "30.0", "40.0") + DiskLine("sd0 ", "    60", 600) +
                               DiskLine("    ", "     0", 0) + DiskLine("wd1l", "   120", 1200) + DiskLine("x<y ", "     0", 7) +
                               DiskLine("    ", "     0", 0) + DiskLine("    ", "     0", 0) + DiskLine("    ", "     0", 0));
    EXPECT_EQ(tqtest::ChartValues(users), std::vector<SInt32>{12});

    // Ticks run at 60 a second. The device is already up, so the packet count has to tell when the
    // second reply is in.
    Turn(600 + interval * 60, 3000, [&] { return d->GetStats().itsPktsReceived == 2; });
    ASSERT_EQ(d->GetStats().itsPktsReceived, 2u) << agent->Output();
    // The CPU counters grew by 50, 0, 25 and 25, together 100. The number in brackets is a
    // difference too: 6 * interval, not the total of 600 + 6 * interval.
    EXPECT_EQ(BoltText(d), Head(15, "50.0", " 0.0", "25.0", "25.0") + DiskLine("sd0 ", "     6", 6 * interval) +
                               DiskLine("    ", "     0", 0) + DiskLine("wd1l", "     0", 0) +
                               DiskLine("x<y ", "     2", 2 * interval) + DiskLine("    ", "     0", 0) +
                               DiskLine("    ", "     0", 0) + DiskLine("    ", "     0", 0));
    EXPECT_EQ(tqtest::ChartValues(users), (std::vector<SInt32>{12, 15}));
}

TEST_F(BoltWatchPeer, OnlyTheProbePortAnswersAndLongRepliesAreCut) {
    struct Case {
        const char* what;
        size_t length;
        bool otherPort;
        bool counted;
        const char* debug;  // a line the reply writes; "" for none expected
    };
    const Case cases[] = {
        {"300 bytes", 300, false, true, ""},
        {"400 bytes", 400, false, true,
         " CBoltWatchInfo::Update() -- Bolt status reply too big? len = 400, sizeof(itsData) = 300, "
         "STATPKT_LEN = 300\r"},
        {"another source port", 300, true, false, ""},
        // Beyond the shared socket's buffer: dropped before any device sees it.
        {"40000 bytes", 40000, false, false, "XSocketUDP_BSD: UDP packet is too big. Data ignored. 1600\r"},
    };
    UInt32 tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBoltWatchRouter* d = AddKind<CBoltWatchRouter>("127.0.0.1", kBoltWatch);
        ASSERT_NE(d, nullptr);
        auto agent = Agent(d, {Status(7, {1, 0, 0, 1}, {{"sd0", 60}}, c.length)}, c.otherPort);
        tqtest::CapturingDebug debug;
        // A reply that is not taken leaves the status alone, so there is nothing to wait for; the
        // turn is there to send the request.
        Turn(tick += 600, c.counted ? 3000 : 0, [&] { return d->GetStatus() == kNodeUp; });
        // Once the agent has sent it, the reply waits in the map's socket.
        ASSERT_TRUE(agent->WaitForOutput("answered 1\n")) << agent->Output();
        // Reads a reply still waiting. Without this turn the cases that expect no effect would
        // pass untested.
        Turn(tick += 10, 0);
        EXPECT_EQ(d->GetStatus(), c.counted ? kNodeUp : kNodeUnknown);
        EXPECT_EQ(d->GetStats().itsPktsReceived, c.counted ? 1u : 0u);
        EXPECT_EQ(d->GetBoltWatchInfo() != nullptr, c.counted);
        if (c.counted && d->GetBoltWatchInfo()) {
            EXPECT_EQ(d->GetBoltWatchInfo()->GetUserCount(), 7);
            EXPECT_EQ(d->GetBoltWatchInfo()->GetDiskTransfersCount(0), 60u);
        }
        if (c.debug[0] != '\0') {
            EXPECT_NE(debug.itsText.find(c.debug), std::string::npos) << debug.itsText;
        }
        // The message for 40000 bytes says "too big." without the question mark, so it must not
        // match here.
        EXPECT_EQ(debug.itsText.find("too big?") != std::string::npos, c.length > 300 && c.counted) << debug.itsText;
        CObject::ForgetCObject(&d);
    }
}

}  // namespace
