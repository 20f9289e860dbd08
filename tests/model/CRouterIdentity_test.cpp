// The device's identity: its function bits, names and their broadcasts,
// the TCP probe record, unique IDs, and what survives a change of probe
// kind.
#include <gtest/gtest.h>

#include "CDeviceUserList.h"
#include "CLink.h"
#include "CNullSocket.h"
#include "CPktTimer.h"
#include "CRouterDefaults.h"
#include "CStripChartData.h"
#include "CStripChartDataList.h"
#include "CTCPProbeInfo.h"
#include "RSNMPObjectID.h"
#include "UMIB.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"
#include "support/MapDocFixture.h"
#include "support/StreamText.h"

namespace {

using tqtest::ChangeRecorder;
using tqtest::MakeP;
using tqtest::MapDoc;
using tqtest::MapDevice;
using tqtest::P;

// A device that keeps what reaches its own ProviderChanged.
class SelfWatchingDevice : public MapDevice {
public:
    // Only notices the device sends itself are kept; all go on to the base class, so the device
    // still behaves as usual.
    void ProviderChanged(CCollaborator* provider, SInt32 code, void* info) override {
        if (provider == this) itsOwnChanges.push_back(code);
        MapDevice::ProviderChanged(provider, code, info);
    }
    std::vector<SInt32> itsOwnChanges;

protected:
    ~SelfWatchingDevice() override = default;
};

class CRouterIdentityTest : public tqtest::MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        MakeMap();
    }
    // The watchers depend on devices that belong to the base fixture's map, so they go first.
    void TearDown() override {
        for (auto* w : itsWatchers) w->Dispose();
        MapFileFixture::TearDown();
    }
    // Registers a new recorder with the provider and leaves it to TearDown to dispose of. It hears
    // only what is sent after this call.
    ChangeRecorder* Watch(CCollaborator* provider) {
        auto* r = New<ChangeRecorder>(&ChangeRecorder::IChangeRecorder);
        r->DependUpon(provider);
        itsWatchers.push_back(r);
        return r;
    }
    template <class Getter>
    static std::string Text(Getter get, CRouter* d) {
        Str255 s;
        (d->*get)(s);
        return P(s);
    }
    // A new document whose map holds one ping device at 10.0.0.9.
    std::pair<MapDoc*, CRouter*> DocWithDevice() {
        MapDoc* doc = NewDoc();
        CRouter* d = doc->itsInternet->AddRouter(RProbeTypeID(kPing), Address(), nullptr, 0);
        return {doc, d};
    }
    // The device at 10.0.0.9 of the map the bytes load into.
    CRouter* LoadedDevice(const std::string& bytes) {
        // The load is checked with EXPECT because a function that returns a value can't use
        // ASSERT. The device is found by its address, so the bytes must hold one at 10.0.0.9.
        MapDoc* loaded = nullptr;
        EXPECT_EQ(LoadBytes(bytes, &loaded), 0);
        return static_cast<CRouter*>(loaded->itsInternet->GetNodeList()->FindFirstNodeWithAddress(Address()));
    }
    // Each call sets and returns the one address object of the fixture, so the pointer stays valid
    // through the test but is shared.
    CNodeAddr* Address() {
        SInt16 error = 0;
        EXPECT_TRUE(itsAddress->SpecifyAddress("10.0.0.9"_p, &error));
        return itsAddress;
    }
    SKNodeAddr itsAddress;
    std::vector<ChangeRecorder*> itsWatchers;
};

TEST_F(CRouterIdentityTest, FunctionShowsUnnumberedInterfacesOfSwitchesAndIsSetAutomaticallyOnce) {
    MapDevice* d = Add("10.0.0.1");
    EXPECT_EQ(d->GetFunction(), CRouter::kRouter);
    // Making the device a switch turns on the display of unnumbered interfaces, and leaving that
    // function turns it off again. The repeated call must add no second entry to itsEquilibriates.
    d->SetFunction(CRouter::kSwitch);
    EXPECT_TRUE(d->HasAttribute(CRouter::kAttrDisplayUnnumbered));
    d->SetFunction(CRouter::kSwitch);
    EXPECT_EQ(d->itsEquilibriates, std::vector<std::string>{"CRouter::SetFunction"}) << "same value: no spreading";
    d->SetFunction(CRouter::kRouter);
    EXPECT_FALSE(d->HasAttribute(CRouter::kAttrDisplayUnnumbered));

    // Chosen by hand while still automatic: the automatic choice still wins
    // once, then never again.
    d->SetFunction(CRouter::kEndSystem);
    // A choice by hand leaves the automatic mark standing. AutoSetFunction acts only while it
    // stands and clears it, so Switch replaces EndSystem and the later Hub is ignored.
    ASSERT_TRUE(d->HasAttribute(CRouter::kAttrAutoFunction));
    d->AutoSetFunction(CRouter::kSwitch);
    EXPECT_EQ(d->GetFunction(), CRouter::kSwitch);
    EXPECT_FALSE(d->HasAttribute(CRouter::kAttrAutoFunction));
    d->AutoSetFunction(CRouter::kHub);
    EXPECT_EQ(d->GetFunction(), CRouter::kSwitch);
}

TEST_F(CRouterIdentityTest, NamesTextsAndTheirBroadcasts) {
    UString::CopyPString("public-ro"_p, CRouterDefaults::cDefaultCommunity);
    MapDevice* d = Add("10.0.0.9");
    // The default community is shared by all devices. It is emptied again as soon as this one is
    // made, which has its own copy by now, as the check further down shows.
    UString::CopyPString(""_p, CRouterDefaults::cDefaultCommunity);
    // The smart name moves from the address to the system name and then to the DNS name as each
    // becomes known; the short form keeps only the part before the first dot.
    EXPECT_EQ(Text(&CRouter::GetSmartName, d), "10.0.0.9");
    d->SetSysText(CRouter::kSysName, "core-sw"_p);
    EXPECT_EQ(Text(&CRouter::GetSmartName, d), "core-sw");
    ChangeRecorder* watch = Watch(d);
    itsRecorder->itsChanges.clear();
    d->SetDNSNBPName("sw1.example.net"_p);
    EXPECT_EQ(Text(&CRouter::GetSmartName, d), "sw1.example.net");
    EXPECT_EQ(Text(&CNode::GetShortSmartName, d), "sw1");
    d->SetUserDefinedName("Core"_p);
    Str255 community;
    d->GetCommunity(community);
    EXPECT_EQ(P(community), "public-ro") << "a new device takes the default community";
    d->SetCommunity("sekret"_p);
    // DNS name, user-defined name and community, in the order of the calls. The system name was
    // set before the watcher existed.
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{0x3007, 0x3006, 0x300F}));
    EXPECT_EQ(itsRecorder->Codes(), (std::vector<SInt32>{0x200C})) << "the map hears only of the label";

    Handle empty = XNewHandle(0);
    d->SetUserCommentAsStr255X("see rack 4"_p);
    EXPECT_EQ(Text(&CRouter::GetUserCommentAsStr255X, d), "see rack 4");
    // A handle of size 0 counts as no comment, and the getter then gives null rather than an empty
    // handle. The test disposes of the handle itself, so the device must not hold on to it.
    d->SetUserComment(empty);
    EXPECT_EQ(d->GetUserComment(), nullptr) << "a comment without contents clears it";
    XDisposeHandle(empty);

    Str255 s;
    d->GetURL(s);
    EXPECT_EQ(P(s), "");
    EXPECT_FALSE(d->IsAutoDiscover());
}

TEST_F(CRouterIdentityTest, TcpProbeRecordChangesOnlyWhatDiffersAndMatchesItsOwnList) {
    auto* d = static_cast<SelfWatchingDevice*>(New<SelfWatchingDevice>(
        [this](SelfWatchingDevice* r) { r->IRouter(itsMap->GetNodeList(), RProbeTypeID(kHTTP)); }));
    ChangeRecorder* watch = Watch(d);
    EXPECT_EQ(Text(&CRouter::GetProtocolString, d), "HTTP");
    // A two-byte count of 2, then the name and the value, each led by its length: 2 + 5 + 6 = 13
    // bytes. The size is spelled out because the data begins with a zero byte.
    Handle params = XNewHandle("\x00\x02\x04page\x05/test", 13);
    d->SetTCPProbeInfo(8080, RProbeTypeID(kHTTP), params);
    // One change makes two notices: 0x3011 reaches those who watch, 0x3012 the device itself.
    EXPECT_EQ(watch->Codes(), (std::vector<SInt32>{0x3011}));
    EXPECT_EQ(d->itsOwnChanges, (std::vector<SInt32>{0x3012}));
    EXPECT_EQ(Text(&CRouter::GetProtocolString, d), "HTTP (port 8080)");
    // The argument is the port to fall back on; it counts only while none is set.
    EXPECT_EQ(d->GetTCPPort(80), 8080);
    d->SetTCPProbeInfo(8080, RProbeTypeID(kHTTP), params);
    EXPECT_EQ(watch->Codes().size(), 1u) << "the same port, type and parameters send nothing";
    EXPECT_EQ(d->itsOwnChanges.size(), 1u);
    XDisposeHandle(params);

    CTCPProbeInfo* info = d->GetTCPProbeInfo();
    ASSERT_NE(info, nullptr);
    Str255 value;
    EXPECT_TRUE(d->GetTCPProbeParam("page"_p, value));
    EXPECT_EQ(P(value), "/test");
    EXPECT_EQ(tqtest::Printed([d](CStream* s) {
                  d->PrintTCPProbeParam("page"_p, s);
                  d->PrintTCPProbeParam("host"_p, s);
              }),
              "/test(Undefined: host)");

    // The list is recognised by its contents, not by where it lies in
    // memory: an equal copy elsewhere has the same code, an edited value
    // another.
    const UInt32 mine = info->GetTCPHashCode();
    Handle twin = XNewHandle(info->GetTCPData());
    CTCPProbeInfo* other = New<CTCPProbeInfo>(&CTCPProbeInfo::ITCPProbeInfo);
    other->SetTCPData(twin);
    EXPECT_EQ(other->GetTCPHashCode(), mine);
    other->SetTCPParam("page"_p, "/elsewhere"_p);
    // Port 0 and hash 0 match anything, so {kHTTP, 0, 0} fits the device on port 8080, while the
    // type must agree even then. A hash that is given must be that of the device's own list, so
    // the edited copy's fails.
    struct Case {
        SInt32 type;
        UInt16 port;
        UInt32 hash;
        bool equal;
    } cases[] = {{kHTTP, 0, 0, true},     {kPing, 0, 0, false},  {kHTTP, 8080, 0, true},
                 {kHTTP, 80, 0, false},   {kHTTP, 8080, mine, true},
                 {kHTTP, 8080, other->GetTCPHashCode(), false}};
    for (const Case& c : cases)
        EXPECT_EQ(d->IsEqualProbe(RProbeTypeID(c.type), c.port, c.hash), c.equal)
            << c.type << " port " << c.port << " hash " << c.hash;
    other->Dispose();
    d->SetTCPProbeParam("page"_p, "/other"_p);
    EXPECT_FALSE(d->IsEqualProbe(RProbeTypeID(kHTTP), 8080, mine)) << "an edited value names another set";
}

// The record is made only when something writes to it or asks for it
// itself; until then readers, the map file and a change of probe kind see
// what a made one would hold.
TEST_F(CRouterIdentityTest, TcpProbeRecordIsMadeOnFirstUseAndReadsTheSameUntilThen) {
    // The two devices are alike but for this call: made has its record from the start and serves
    // as the yardstick for d.
    auto [madeDoc, made] = DocWithDevice();
    made->GetTCPProbeInfo();
    auto [doc, d] = DocWithDevice();
    // Looks the attribute up by its key, which makes nothing, unlike GetTCPProbeInfo.
    auto unmade = [](CRouter* device) { return device->GetNetAttribute(CTCPProbeInfo::kKey) == nullptr; };
    ASSERT_TRUE(unmade(d));
    for (CRouter* device : {made, d}) {
        Str255 value;
        EXPECT_EQ(device->GetTCPPort(80), 80);
        EXPECT_FALSE(device->GetTCPProbeParam("page"_p, value));
        EXPECT_TRUE(device->IsEqualProbe(RProbeTypeID(kPing), 0, 0));
        EXPECT_FALSE(device->IsEqualProbe(RProbeTypeID(kPing), 8080, 0));
        EXPECT_EQ(Text(&CRouter::GetShortProtocolString, device), "Ping");
    }
    const std::string bytes = SaveBytes(doc);
    EXPECT_EQ(bytes, SaveBytes(madeDoc));
    EXPECT_TRUE(unmade(d)) << "reading and saving make no record";
    EXPECT_FALSE(d->GetTCPProbeInfo()->GetTCPProbeID().Valid()) << "a new device's record names no probe";

    // A loaded record takes its device's probe type, made or not, and a
    // change of probe kind hands it on.
    CRouter* ld = LoadedDevice(bytes);
    ASSERT_NE(ld, nullptr);
    EXPECT_TRUE(unmade(ld));
    CRouter* http = ld->ChangeProtocol(RProbeTypeID(kHTTP));
    ASSERT_NE(http, ld);
    // The successor is an HTTP device, yet its record names ping, the type the loaded device had.
    // No port was ever set, so the fallback of 80 still holds.
    EXPECT_EQ(http->GetTCPProbeInfo()->GetTCPProbeID(), RProbeTypeID(kPing));
    EXPECT_EQ(http->GetTCPPort(80), 80);
}

// The notification list is made when first asked for; until then the
// device tells nobody, has no sound rules and saves an empty list, and an
// empty list read from a map file leaves it unmade.
TEST_F(CRouterIdentityTest, NotificationListIsMadeOnFirstUseAndReadsAsEmptyUntilThen) {
    auto [madeDoc, made] = DocWithDevice();
    made->GetUserList();
    auto [doc, d] = DocWithDevice();
    // FindUserList only looks; GetUserList makes the list when there is none. The calls that
    // follow must all cope with the missing list.
    ASSERT_EQ(d->FindUserList(), nullptr);
    d->NotifyDown(0);
    d->NotifyTrap();
    EXPECT_FALSE(d->HasPendingNotifications());
    Str255 sound, rules;
    d->GetSoundRules(CUserMessage::kEventDown, sound, rules);
    EXPECT_EQ(P(sound) + P(rules), "");
    d->GetPendingSoundRules(sound, rules);
    EXPECT_EQ(P(sound) + P(rules), "");
    const std::string bytes = SaveBytes(doc);
    EXPECT_EQ(bytes, SaveBytes(madeDoc));
    EXPECT_EQ(d->FindUserList(), nullptr) << "nothing above makes the list";
    CRouter* ld = LoadedDevice(bytes);
    ASSERT_NE(ld, nullptr);
    EXPECT_EQ(ld->FindUserList(), nullptr);

    // Asked for, it is made and kept, and saved with its recipient.
    CDeviceUserList* list = d->GetUserList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(d->GetUserList(), list);
    list->AddUserFilter(9, {0x1FF, 0, 0, 0});
    // An empty list is already saved in the file, so one recipient adds exactly one entry.
    EXPECT_EQ(SaveBytes(doc).size(), bytes.size() + CDeviceUserList::kStoredEntrySize);

    // A device replaced by another kind keeps none, and its successor of
    // an unmade list has none made either.
    CRouter* snmp = made->ChangeProtocol(RProbeTypeID(kSNMP));
    ASSERT_NE(snmp, made);
    EXPECT_NE(snmp->FindUserList(), nullptr);
    CRouter* other = LoadedDevice(bytes)->ChangeProtocol(RProbeTypeID(kSNMP));
    EXPECT_EQ(other->FindUserList(), nullptr);
}

TEST_F(CRouterIdentityTest, UniqueIDsComeFromTheDocumentOnFirstUse) {
    MapDoc* doc = NewDoc();
    // The document hands out the number after its last one, so the first request gives 41 and
    // stores it; the second takes no new number. GetStoredUniqueID only reads and shows 0 until
    // then.
    doc->itsLastID = 40;
    CRouter* d = doc->itsInternet->AddRouter(RProbeTypeID(kPing), nullptr, nullptr, 0);
    EXPECT_EQ(d->GetStoredUniqueID(), 0u);
    EXPECT_EQ(d->GetUniqueID(), 41u);
    EXPECT_EQ(d->GetUniqueID(), 41u);
    EXPECT_EQ(doc->itsLastID, 41u);
    EXPECT_EQ(Add("10.0.0.1")->GetUniqueID(), 0u) << "a map without a document numbers nothing";
}

TEST_F(CRouterIdentityTest, ChangingTheProbeKindKeepsIdentityAndMovesRecipientsAndComment) {
    UMIB::Initialize();
    MapDevice* ping = Add("10.0.0.2", kPing, "www.example.com");
    // Several of these values differ from a new device's own, so the checks below can tell a
    // copied value from a default: 77 against 30 for the poll interval, Hub against Router for the
    // function.
    ping->SetUniqueID(55);
    ping->SetUserDefinedName("edge"_p);
    ping->SetCommunity("sekret"_p);
    ping->SetPollInterval(77);
    ping->SetFunction(CRouter::kHub);
    ping->SetThreshLevel(kThresholdWarning);
    ping->SetSysText(CRouter::kSysDescr, "box"_p);
    ping->SetUserCommentAsStr255X("upstairs"_p);
    ping->SetAttribute(CRouter::kAttrIgnoreErrors, TRUE);
    ping->GetUserList()->AddUserFilter(9, {0x1FF, 0, 0, 0});
    // Kept to show by address that the very same list object moves on.
    CDeviceUserList* recipients = ping->GetUserList();
    itsMap->CreateUnnumberedLink(ping, 3);
    tqtest::TempDir charts;
    const XFile chartFile(charts.File("set").c_str());
    ping->GetChartDataList()->Append(
        New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Aval"), &chartFile));
    // An authentication-failure trap: recorded, no poll forced.
    USNMPWriter::BeginTrapMessage(RSNMPObjectID("1.3.6.1.4.1.7319.2.1"), 4, 0);
    USNMPWriter::AddVariable(RSNMPObjectID("1.3.6.1.2.1.2.2.1.1.3"), 3);
    // Goes in as the room in the buffer and comes back as the length of the packet.
    SInt32 length = USNMPWriter::kPktBufferSize;
    ASSERT_EQ(USNMPWriter::EncodePacket(USNMPWriter::GetPacketBuffer(), &length), 0);
    std::vector<unsigned char> trap(USNMPWriter::GetPacketBuffer(), USNMPWriter::GetPacketBuffer() + length);
    ASSERT_EQ(USNMPReader::SpecifyTrap(0x0A000002, trap.data(), length), 0);
    CNullSocket* sock = New<CNullSocket>(&CNullSocket::INullSocket);
    ping->ReceiveTrap(sock);
    sock->Dispose();
    // Must not be zero, or the comparison after the change would also pass for a time that was
    // never copied.
    const UInt32 trapTime = ping->GetLastTrapTime().GetSeconds();
    ASSERT_NE(trapTime, 0u);

    CRouter* snmp = ping->ChangeProtocol(RProbeTypeID(kSNMP));
    ASSERT_NE(snmp, nullptr);
    ASSERT_NE(snmp, ping);
    EXPECT_EQ(snmp->GetStoredUniqueID(), 55u);
    EXPECT_EQ(Text(&CNode::GetUserDefinedName, snmp), "edge");
    EXPECT_EQ(Text(&CNode::GetDNSNBPName, snmp), "www.example.com");
    EXPECT_EQ(snmp->GetAddress()->GetAddress(), 0x0A000002u);
    Str255 s;
    snmp->GetCommunity(s);
    EXPECT_EQ(P(s), "sekret");
    EXPECT_EQ(snmp->GetUserList(), recipients) << "the recipients move";
    EXPECT_EQ(Text(&CRouter::GetUserCommentAsStr255X, snmp), "upstairs");
    EXPECT_TRUE(snmp->HasAttribute(CRouter::kAttrIgnoreErrors));
    // The trap's time is carried over, while the message reads as empty on the new device.
    snmp->GetLastTrapMessage(s);
    EXPECT_EQ(P(s), "");
    EXPECT_EQ(snmp->GetLastTrapTime().GetSeconds(), trapTime);
    // Not copied.
    EXPECT_EQ(snmp->GetPollInterval(), 30);
    EXPECT_EQ(snmp->GetFunction(), CRouter::kRouter);
    EXPECT_EQ(snmp->GetThreshLevel(), kThresholdOkay);
    snmp->GetSysText(CRouter::kSysDescr, s);
    EXPECT_EQ(P(s), "");
    EXPECT_EQ(snmp->GetNumLinks(), 0);
    EXPECT_EQ(snmp->GetChartDataList()->FindDataSet(FourCC("Aval")), nullptr);
    // The new device takes the old one's place in the map instead of joining it.
    EXPECT_EQ(itsMap->GetNumRouters(), 1);

    // The device's own kind only polls it at once; a kind no definition
    // has changes nothing.
    snmp->GetTimer()->SetNextPollTime(600);
    // The 600 ticks set just before put the timer into its waiting state, so the switch to
    // POLL_NOW_STATE must come from ChangeProtocol. The same object is returned, since nothing is
    // replaced.
    EXPECT_EQ(snmp->ChangeProtocol(RProbeTypeID(kSNMP)), snmp);
    EXPECT_EQ(snmp->GetTimer()->GetCurrentState(), CPktTimer::POLL_NOW_STATE);
    tqtest::CapturingDebug debug;
    EXPECT_EQ(snmp->ChangeProtocol(RProbeTypeID(99)), snmp);
    EXPECT_EQ(snmp->GetProbeTypeID(), RProbeTypeID(kSNMP));
    UMIB::Destroy();
}

}  // namespace
