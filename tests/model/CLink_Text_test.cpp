// Link texts: identifier, type, speed, duplex and status names, the long
// information text (exactly, for a fresh link), its address lines and
// notes, the figures of a link with samples, the web pop-up and the
// utilization debug line.
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "SKNodeAddr.h"
#include "UMIB_RFC1213.h"
#include "UResource.h"
#include "XMemory.h"
#include "FakeWebStream.h"
#include "support/MapFixture.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Packs four octets with the first one highest, so IP(10, 1, 0, 1) gives 0x0A010001.
UInt32 IP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }

// The styled-text codes as the texts here write them (UTF-8 "≤" and "≥").
std::string Readable(const std::string& text) {
    std::string out;
    // B2 and B3 are the Mac Roman bytes for the two signs. Taken alone they are not valid UTF-8,
    // so they are replaced before a text is compared with the literals here.
    for (char c : text) {
        if (c == '\xB2')
            out += "≤";
        else if (c == '\xB3')
            out += "≥";
        else
            out += c;
    }
    return out;
}

// Gives each test a map with one device named "router1", a network, and a link with ifIndex 3
// between them. MakeLink creates further links on the same device and network and leaves itsLink
// alone, while Sample feeds itsLink only.
class LinkTextTest : public tqtest::MapFixture {
protected:
    // The order matters: the network is initialized from the map's network list, and the link
    // takes both the device and the network.
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
        itsDevice = Add("10.1.0.1");
        itsDevice->SetUserDefinedName("router1"_p);
        CNetworkList* list = itsMap->GetNetworkList();
        itsNet = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
        itsLink = MakeLink(3);
    }
    CLink* MakeLink(SInt32 ifIndex) {
        // The lambda captures local copies of the pointers, because members cannot be captured by
        // value by name.
        CRouter* device = itsDevice;
        CNetwork* net = itsNet;
        return New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
    }
    // Takes the print method as a member pointer, so that the long and the short text share one
    // path.
    static std::string Print(CLink* link, void (CLink::*print)(CStream*)) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
        (link->*print)(out);
        Handle h = out->GetStreamHandle();
        // The handle holds plain bytes with no terminating zero, so the length comes from the
        // handle size. The copy is made before Dispose, after which the handle must not be used.
        std::string text(*h, size_t(XGetHandleSize(h)));
        out->Dispose();
        return Readable(text);
    }
    static std::string LongInfo(CLink* link) { return Print(link, &CLink::PrintLongInfo); }
    void AddIP(CLink* link, UInt32 ip, UInt32 mask) {
        SKNodeAddr addr;
        addr->SetNodeAddr(kIPTransport, ip);
        link->AddLinkAddress(addr, mask);
    }
    // Feeds one counter sample. upTime is in hundredths of a second, as sysUpTime is, and the
    // clock is set to the same moment in sixtieths: 1100 becomes 660 ticks.
    void Sample(UInt32 upTime, UInt32 inOctets, UInt32 outOctets, UInt32 lastChange = 0) {
        itsTicks.Set(upTime * 60 / 100);
        // Value initialization leaves the counters not set below, errors and discards among them,
        // at zero.
        MIBInterfaceCounts counts{};
        counts.ifIndex = 3;
        counts.ifInOctets = inOctets;
        counts.ifOutOctets = outOctets;
        // The packet counts follow upTime, so they grow between two samples without a parameter of
        // their own.
        counts.ifInUcastPkts = upTime;
        counts.ifOutUcastPkts = upTime;
        counts.sysUpTime = upTime;
        counts.ifLastChange = lastChange;
        itsLink->UpdateCounters(&counts);
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    tqtest::MapDevice* itsDevice = nullptr;
    CNetwork* itsNet = nullptr;
    CLink* itsLink = nullptr;
};

TEST(LinkNames, TypesSpeedsDuplexAndStatusReadAsNamed) {
    // Covers both ends of the named range and what lies outside it: 218 still has a name, 219 and
    // 300 print their number, 0 reads as unknown, and negative types have names down to -8 but are
    // empty from -9 on.
    struct TypeCase {
        SInt16 type;
        const char* name;
        bool fullDuplex;
    } types[] = {{6, "ethernetCsmacd", false}, {23, "ppp", true},          {300, "ifType = 300", false},
                 {-2, "LocalTalk", false},     {0, "Unknown (0)", false},  {123, "trasnpHdlc", false},
                 {171, "pos", true},           {218, "pdnEtherLoop2", false}, {219, "ifType = 219", false},
                 {-8, "Tunneled", false},      {-9, "", false},            {-32768, "", false}};
    for (const TypeCase& c : types) {
        Str255 text;
        CLink::LinkTypeToString(c.type, text);
        EXPECT_EQ(P(text), c.name) << c.type;
        EXPECT_EQ(bool(CLink::IsLinkTypeFullDuplex(c.type)), c.fullDuplex) << c.type;
    }

    // The marks of list 702 are the ones the link keeps for itself.
    for (SInt16 type = 1; type <= 218; ++type) {
        Str255 entry;
        UResource::GetIndString(entry, CLink::kIfTypeStrings, type);
        // The length must be above zero before the next check, which reads the entry's last
        // character at entry[entry[0]]. For an empty entry that would be the length byte itself.
        ASSERT_GT(entry[0], 0) << type;
        EXPECT_EQ(entry[entry[0]] == '#', bool(CLink::IsLinkTypeFullDuplex(type))) << type;
    }

    // With highSpeed set, the speed counts millions of bits per second: 10000 gives 10 GBit and
    // 2500000 gives 2.5 TBit. Without it the speed is in plain bits, and the text keeps six
    // significant digits, so 4294967295 becomes 4.29497 GBit.
    struct SpeedCase {
        UInt32 speed;
        Boolean highSpeed;
        const char* text;
    } speeds[] = {{0, FALSE, "Unknown speed"},      {999, FALSE, "999 Bps"},       {64000, FALSE, "64 KBit"},
                  {100000000, FALSE, "100 MBit"},   {1544000, FALSE, "1.544 MBit"}, {10000, TRUE, "10 GBit"},
                  {100, TRUE, "100 MBit"},          {2500000, TRUE, "2.5 TBit"},    {4294967295u, FALSE, "4.29497 GBit"},
                  {1000000000, TRUE, "1 PBit"}};
    for (const SpeedCase& c : speeds) {
        Str255 text;
        CLink::LinkSpeedToString(c.speed, c.highSpeed, text);
        EXPECT_EQ(P(text), c.text) << c.speed;
    }

    Str255 text;
    CLink::LinkDuplexToString(TRUE, text);
    EXPECT_EQ(P(text), "FD");
    CLink::LinkDuplexToString(FALSE, text);
    EXPECT_EQ(P(text), "");
    // The values 2 and 3 share one name.
    const std::pair<UInt32, const char*> statuses[] = {{0, "UP"}, {1, "DOWN"}, {2, "ACK"}, {3, "ACK"}};
    for (auto [status, name] : statuses) {
        CLink::GetStatusName(LinkStatus(status), text);
        EXPECT_EQ(P(text), name);
    }
}

TEST_F(LinkTextTest, IdentifiersNameThePlaceholderCamarLinksAndInterfaces) {
    // For the ids with a set high word, the low part appears in octal with at least two digits
    // after a prefix character: 7 gives "07" in "E07", 8 gives "10" in "A10", and 0xFF gives "377"
    // in "3377". The id 0 reads "NA", and a small positive id prints as it is.
    const std::pair<SInt32, const char*> cases[] = {
        {3, "3"},       {0, "NA"},  {SInt32(0xFFFF0007), "E07"}, {SInt32(0xFFFE0008), "A10"},
        {SInt32(0xFFF900FF), "3377"}, {SInt32(0xFFFB0001), "001"}, {SInt32(0x80000001), "001"}};
    for (auto [id, text] : cases) {
        itsLink->SetID(id);
        Str255 s;
        itsLink->GetIDString(s);
        EXPECT_EQ(P(s), text) << id;
    }
    // The loop leaves the last id of the table behind, and the nickname is built from the device
    // name and the current identifier.
    itsLink->SetID(3);
    Str255 nick;
    itsLink->GetNickName(nick);
    EXPECT_EQ(P(nick), "router1:3");
}

TEST_F(LinkTextTest, AFreshLinkPrintsItsInterfaceAndNoFigures) {
    // The trailing control character must not reach the printed description, which ends after
    // "eth0".
    itsLink->SetIfDescr("eth0\x01"_p);
    itsLink->SetIfName("ge-0/0/3"_p);
    itsLink->SetIfAlias("uplink"_p);
    itsLink->SetType(6);
    itsLink->SetReportedSpeed(100000000);
    itsLink->SetMTU(1500);
    const UInt8 mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    itsLink->SetPhysAddress(mac);
    AddIP(itsLink, IP(10, 1, 1, 5), IP(255, 255, 255, 0));
    // The whole text is compared, so every space, style code and line end counts. With no sample
    // taken, the rates read "n/a", while the percentages read 0.0 and the totals 0.
    EXPECT_EQ(LongInfo(itsLink),
              "≤B5≥Interface Information≤0P≥  ≤I3G≥(ifIndex = 3)≤0PM≥\r"
              "  ≤4≥Device Name:≤0≥  router1\r"
              "  ≤4≥Description:≤0≥  eth0\r"
              "  ≤4≥  Name:≤0≥       ge-0/0/3\r"
              "  ≤4≥  Alias:≤0≥      uplink\r"
              "  ≤4≥Type:≤0≥         100 MBit ethernetCsmacd ≤I3G≥(MTU=1500)≤0PM≥\r"
              "  ≤4≥Status:≤0≥       UP\r"
              "  ≤4≥Address:≤0≥      10.1.1.5  ≤G≥(255.255.255.0)≤M≥\r"
              "  ≤4≥MAC Address:≤0≥  00-1A-2B-3C-4D-5E\r"
              "≤B5≥Interface Statistics≤0P≥\r"
              "  ≤4≥Utilization:≤0≥   ≤2U#Util≥n/a≤P0≥ %  ≤I3G≥(of ≤U#Band≥100 MBit≤PI≥   bandwidth)≤0PM≥\r"
              "  ≤4≥Percent Err:≤0≥  ≤2U#EPct≥ 0.0≤P0≥ %  ≤I3G≥(≤U#CPTt≥0≤PI≥  pkts w/o error)≤M0P≥\r"
              "  ≤5≥Transmit Statistics≤P0≥    ≤I3G≥(≤U#UtTr≥ 0.0≤PI≥ % utilization)≤P0M≥\r"
              "    ≤4≥Pkt/Second:≤0≥     ≤2U#PktT≥n/a≤P0≥  ≤I3G≥(≤U#MPTr≥ 0.0≤PI≥ % multicast)≤P0M≥\r"
              "    ≤4≥Byte/Second:≤0≥    ≤2U#BytT≥n/a≤P0≥  ≤I3G≥(≤U#BitT≥n/a≤PI≥  bps)≤P0M≥\r"
              "    ≤4≥Err/Minute:≤0≥     ≤2U#EMTr≥n/a≤P0≥  ≤I3G≥(≤U#CErT≥0≤PI≥  errors)≤P0M≥\r"
              "    ≤4≥Disc/Minute:≤0≥    ≤2U#DMTr≥n/a≤P0≥  ≤I3G≥(≤U#CDsT≥0≤PI≥  discards)≤P0M≥\r"
              "    ≤4≥Percent Err:≤0≥ ≤2U#EPTr≥ 0.0≤P0≥ %  ≤I3G≥(≤U#CPkT≥0≤PI≥  pkts w/o error)≤P0M≥\r"
              "  ≤5≥Receive Statistics≤0P≥     ≤I3G≥(≤U#UtRc≥ 0.0≤PI≥ % utilization)≤0PM≥\r"
              "    ≤4≥Pkt/Second:≤0≥     ≤2U#PktR≥n/a≤P0≥  ≤I3G≥(≤U#MPRc≥ 0.0≤PI≥ % multicast)≤0PM≥\r"
              "    ≤4≥Byte/Second:≤0≥    ≤2U#BytR≥n/a≤P0≥  ≤I3G≥(≤U#BitR≥n/a≤PI≥  bps)≤P0M≥\r"
              "    ≤4≥Err/Minute:≤0≥     ≤2U#EMRc≥n/a≤P0≥  ≤I3G≥(≤U#CErR≥0≤PI≥  errors)≤P0M≥\r"
              "    ≤4≥Disc/Minute:≤0≥    ≤2U#DMRc≥n/a≤P0≥  ≤I3G≥(≤U#CDsR≥0≤PI≥  discards)≤P0M≥\r"
              "    ≤4≥Percent Err:≤0≥ ≤2U#EPRc≥ 0.0≤P0≥ %  ≤I3G≥(≤U#CPkR≥0≤PI≥  pkts w/o error)≤MP0≥\r"
              "≤I1G≥Interface data has not been updated.≤0PM≥\r");
    // Unlike the long text, the short one shows 0.0 rather than "n/a" for a utilization that has
    // no samples.
    EXPECT_EQ(Print(itsLink, &CLink::PrintShortInfo),
              "≤4≥Utilization:≤0P≥  ≤U2#Util≥ 0.0≤0P≥ %\r≤4≥Percent Err:≤0P≥  ≤U2#EPct≥ 0.0≤0P≥ %\r");
}

TEST_F(LinkTextTest, AddressesShowTenWithTheirMaskNotes) {
    // Host bits all ones bring the broadcast note, and all zeros, as in the next address, bring
    // the invalid address note.
    AddIP(itsLink, IP(10, 1, 1, 255), IP(255, 255, 255, 0));
    AddIP(itsLink, IP(10, 1, 1, 0), IP(255, 255, 255, 0));
    AddIP(itsLink, IP(10, 1, 2, 7), IP(255, 255, 255, 255));
    // The ones of this mask are not contiguous. The mask itself is printed in another style, and
    // the warning comes once, after the list.
    AddIP(itsLink, IP(10, 1, 3, 1), IP(255, 0, 255, 0));
    AddIP(itsLink, IP(255, 255, 0, 0), IP(255, 255, 0, 0));
    // A mask of 0 means that no mask is printed.
    AddIP(itsLink, IP(10, 1, 4, 1), 0);
    for (UInt32 n = 7; n <= 14; ++n) AddIP(itsLink, IP(10, 2, 0, n), IP(255, 255, 255, 0));
    ASSERT_EQ(itsLink->GetLinkAddressCount(), 14);
    const std::string text = LongInfo(itsLink);
    const std::string indent(16, ' ');
    const char* expected =
        "  ≤4≥Addresses:≤0≥    10.1.1.255  ≤G≥(255.255.255.0)≤M≥\r"
        "≤1G≥                (10.1.1.255 is the broadcast address for this subnet!)≤M0≥\r"
        "                10.1.1.0  ≤G≥(255.255.255.0)≤M≥\r"
        "≤1G≥                (10.1.1.0 is an invalid address; host bits are zero.)≤M0≥\r"
        "                10.1.2.7  ≤G≥(255.255.255.255)≤M≥\r"
        "                10.1.3.1  ≤1G≥(255.0.255.0)≤M0≥\r"
        "                255.255.0.0  ≤G≥(255.255.0.0)≤M≥\r"
        "≤1G≥                (Device reports subnet mask equal to IP address: 255.255.0.0)≤M0≥\r"
        "                10.1.4.1\r"
        "                10.2.0.7  ≤G≥(255.255.255.0)≤M≥\r"
        "                10.2.0.8  ≤G≥(255.255.255.0)≤M≥\r"
        "                10.2.0.9  ≤G≥(255.255.255.0)≤M≥\r"
        "                10.2.0.10  ≤G≥(255.255.255.0)≤M≥\r"
        "  ≤1G≥(14 addresses total; only 10 displayed)≤M0≥\r"
        "  ≤1G≥(Warning: Discontiguous subnet mask!)≤M0≥\r";
    EXPECT_TRUE(Has(text, expected)) << text;
    EXPECT_FALSE(Has(text, "10.2.0.11"));

    // One address, AppleTalk with and without a range; a mask equal to its
    // address is no discontiguous mask.
    CLink* other = MakeLink(4);
    SKNodeAddr at;
    at->SetNodeAddr(kAppleTalkTransport, 0x00070A00);
    // For an AppleTalk address the two numbers are the network range, printed as "(7-9)" where an
    // IP address has its mask.
    other->AddLinkAddress(at, 7, 9);
    // The address text comes from the address object itself, so this check covers only the label
    // and the range around it.
    EXPECT_TRUE(Has(LongInfo(other), "  ≤4≥Address:≤0≥      " + [&] {
                        Str255 s;
                        at->GetString(s);
                        return P(s);
                    }() + " (7-9)\r"));
    CLink* ranged = MakeLink(5);
    // Address and mask are equal, and the mask has gaps. It still gets the highlighted style, but
    // the warning about a discontiguous mask stays away.
    AddIP(ranged, IP(0, 255, 0, 255), IP(0, 255, 0, 255));
    EXPECT_FALSE(Has(LongInfo(ranged), "Discontiguous"));
    EXPECT_TRUE(Has(LongInfo(ranged), "  ≤4≥Address:≤0≥      0.255.0.255  ≤1G≥(0.255.0.255)≤M0≥\r"));
}

TEST_F(LinkTextTest, FiguresOfASampledLinkWithItsNotes) {
    // This is the largest value a 32-bit speed can hold, so the real speed may be higher, and the
    // text says so.
    itsLink->SetReportedSpeed(0xFFFFFFFF);
    itsLink->SetFullDuplex(TRUE);
    itsLink->SetHasConnector(FALSE);
    itsLink->SetHasPromiscuousMode(TRUE);
    // With this attribute the error lines read "errors ignored". Discards keep their own figures,
    // as checked further down.
    itsDevice->SetAttributes(CRouter::kAttrIgnoreErrors);
    // The two samples lie 1000 hundredths, or 10 seconds, apart. The out-octets rise by 20000 in
    // that time, which gives the 2000 bytes and 16000 bits per second expected below.
    Sample(100, 1000, 0, 0);
    Sample(1100, 500, 20000, 0);  // the in-octet counter wrapped
    std::string text = LongInfo(itsLink);
    EXPECT_TRUE(Has(text, "  ≤1≥The actual interface speed may be greater than 4.29497 GBit. You should use SNMPv2 to "
                          "get the actual speed.≤0≥\r"));
    EXPECT_TRUE(Has(text, "  ≤4≥Status:≤0≥       UP for "));
    EXPECT_TRUE(Has(text, "  ≤4≥Other Info:≤0≥   ≤1≥No Connector, Promiscuous Mode≤0≥\r"));
    // The asterisk marks a figure that rests on a wrapped counter. It appears at the utilization,
    // which includes the receive side, and its explanation follows on the next line.
    EXPECT_TRUE(Has(text, "≥ %≤1≥*≤0≥ ≤I3G≥(of ≤U#Band≥4.29497 GBit≤PI≥  FD bandwidth)≤0PM≥\r"
                          "  ≤1≥* = a MIB counter has wrapped.≤0≥\r"))
        << text;
    EXPECT_TRUE(Has(text, "    ≤4≥Byte/Second:≤0≥   ≤2U#BytT≥2000≤P0≥  ≤I3G≥(≤U#BitT≥16000≤PI≥  bps)≤P0M≥\r"))
        << text;
    // On the receive side only the mark is checked, not the rate computed across the wrap.
    EXPECT_TRUE(Has(text, "≤2U#BytR≥") && Has(text, "≤P0≥≤1≥*≤0≥ ≤I3G≥(≤U#BitR≥")) << text;
    EXPECT_TRUE(Has(text, "    ≤4≥Err/Minute:≤0≥       ≤3U#EMTr≥0≤P0≥  ≤I3G≥(≤U#CErT≥0≤PI≥  errors ignored)≤P0M≥\r"))
        << text;
    EXPECT_TRUE(Has(text, "≤2U#DMRc≥")) << "discards are not ignored";
    EXPECT_TRUE(Has(text, "≤I3G≥Last updated ")) << text;
    EXPECT_FALSE(Has(text, "not been updated"));

    // A status change the device dates after its own sample.
    Sample(1200, 600, 20000, 1200);
    text = LongInfo(itsLink);
    EXPECT_TRUE(Has(text, "  ≤4≥Status:≤0≥       UP\r  ≤1G≥SNMP Note: ifLastChange.3 >= sysUpTime.0≤0M≥\r")) << text;
}

// A link with ifIndex 0 prints only the device name, type, speed and address. The ifIndex, status
// and statistics parts are left out, and type -1 reads "Ethernet".
TEST_F(LinkTextTest, ThePlaceholderLinkPrintsWhatIsKnownOfIt) {
    CLink* fake = MakeLink(0);
    fake->SetReportedSpeed(10000000);
    fake->SetType(-1);
    AddIP(fake, IP(10, 1, 0, 1), 0);
    EXPECT_EQ(LongInfo(fake),
              "≤B5≥Interface Information≤0P≥\r"
              "  ≤4≥Device Name:≤0≥  router1\r"
              "  ≤4≥Type:≤0≥         10 MBit Ethernet\r"
              "  ≤4≥Address:≤0≥      10.1.0.1\r");
}

TEST_F(LinkTextTest, ThePopUpInsertsTheLongTextAndOtherMethodsWriteTheMapPage) {
    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    // The link answers a name starting with "*POPUP" by writing its own text into the stream, so
    // no page is recorded.
    EXPECT_TRUE(itsLink->DoHTMLMethod(web, "*POPUPtext.html"_p));
    EXPECT_TRUE(web->itsPages.empty());
    const std::string body = web->Body();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the body begins with the tag.
    EXPECT_NE(body.rfind("<pre>", 0), 0u) << "a link's pop-up is inserted with flag 0";
    EXPECT_NE(body.find("Interface Information"), std::string::npos) << body;
    EXPECT_EQ(body.find('\xB2'), std::string::npos) << "the markup became HTML";

    // Any other name, like this one, goes to the stream as a page, and the title is then the
    // link's nickname.
    EXPECT_TRUE(itsLink->DoHTMLMethod(web, "!link.html"_p));
    EXPECT_EQ(web->itsPages, std::vector<std::string>{"!link.html"});
    Str255 title;
    web->GetTitle(title);
    EXPECT_EQ(P(title), "router1:3");
    web->Dispose();
}

TEST_F(LinkTextTest, TheUtilizationLineGivesTheFiguresBehindIt) {
    // Has to exist before the first log call, since the lines compared at the end are collected
    // through it.
    tqtest::DispatcherInstalled dispatcher;
    itsLink->SetReportedSpeed(100000000);
    itsLink->SetFullDuplex(TRUE);
    Sample(100, 1000, 2000);
    // One second after the first sample the in-octets are up by 6250000, which is 50000000 bits or
    // 50 percent of the speed. The out-octets are up by 1250000, or 10 percent. The expected 50.0
    // shows that full duplex takes the busier direction and not the sum of both.
    Sample(200, 6251000, 1252000);
    itsLink->LogUtilizationCalculation(itsLink->GetUtilization());
    itsLink->SetFullDuplex(FALSE);
    // The line prints the percentage it is handed and does not compute it again: an empty RPercent
    // gives 0.0 beside unchanged counters. Only the duplex flag turns "FullDuplex" into
    // "Baseband".
    itsLink->LogUtilizationCalculation(RPercent());
    EXPECT_EQ(dispatcher.Lines(),
              (std::vector<std::string>{
                  "dbug|router1 UTIL[3]=50.0? FullDuplex: upTimeNow=200, upTimePrev=100; inOctetNow=6251000, "
                  "inOctetPrev=1000; outOctetNow=1252000, outOctetPrev=2000; bps=100000000",
                  "dbug|router1 UTIL[3]= 0.0? Baseband: upTimeNow=200, upTimePrev=100; inOctetNow=6251000, "
                  "inOctetPrev=1000; outOctetNow=1252000, outOctetPrev=2000; bps=100000000"}));
}

}  // namespace
