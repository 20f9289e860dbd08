// Remote clients that hold a map's edit lock add and remove its objects,
// copy and paste them between maps and start discoveries, against the
// Python client of the protocol: an administrator holds the lock, a user
// who may write the map watches what the others hear.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CEdge.h"
#include "CGraphEditPane.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CDNSServerList.h"
#include "CNameResolutionTaskList.h"
#include "CProbeTypeDatabase.h"
#include "CTQDaemonApplication.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStreamAccessList.h"
#include "CTCPStringMap.h"
#include "CTarnServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "SKForgetHandle.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/DaemonFixture.h"

namespace {

class DaemonRemoteMapObjectsTest : public tqtest::DaemonRemoteTest {
protected:
    static std::string VertexID(RTQDoc doc, CRouter* device) { return ID("v", PaneOf(doc, device)->GetObjectID()); }
    static std::vector<CRouter*> Devices(RTQDoc doc) {
        std::vector<CRouter*> all;
        doc.GetInternet()->DoForRouters1(
            [](CObject* r, void* v) { static_cast<std::vector<CRouter*>*>(v)->push_back(static_cast<CRouter*>(r)); },
            &all);
        return all;
    }
    static std::string Address(CRouter* device) {
        Str255 text;
        device->GetAddress()->GetString(text);
        return tqtest::P(text);
    }
    static std::string Probe(CRouter* device) {
        Str255 text;
        device->GetProbeTypeID().GetStringValue(text);
        return tqtest::P(text);
    }
    static std::string Name(CRouter* device) {
        Str255 text;
        device->GetUserDefinedName(text);
        return tqtest::P(text);
    }
    // The client's lines after its log-in and its first `skip` replies.
    static std::vector<std::string> After(const tqtest::PeerProcess& client, size_t skip) {
        std::vector<std::string> lines = tqtest::SplitLines(client.Output());
        size_t from = 0;
        while (from < lines.size() && lines[from].rfind("KR id=1 ", 0) == 0) from++;
        from = std::min(lines.size(), from + skip);
        return std::vector<std::string>(lines.begin() + long(from), lines.end());
    }
    static bool StartsWith(const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; }
};

TEST_F(DaemonRemoteMapObjectsTest, TheLockHolderAddsEdgesAndDevicesAndCopiesThemIntoAnotherMap) {
    Start();
    RTQDoc core = NamedMap(dir.File("Core"));
    RTQDoc spare = NamedMap(dir.File("Spare"));
    AddAdminAndWriters(core, {"bob"});
    CRouter* first = AddDevice(core, "10.0.0.1");
    CRouter* second = AddDevice(core, "10.0.0.2");
    ASSERT_TRUE(first && second);
    const std::string v1 = VertexID(core, first), v2 = VertexID(core, second);
    StartServer();

    tqtest::PeerProcess bob(Client({"login:1:bob:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
                                    "wait:" + dir.File("done"), "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(bob, "KR id=2")) << bob.Output();
    auto addDevice = [](const std::string& addresses, const std::string& port) {
        return "send:<KE_adddevice name='Core'><addresses>" + addresses + "</addresses><probedata id='' port='" + port +
               "' community=''><parameters/></probedata></KE_adddevice>";
    };
    const std::string text = "send:<KE_paste name='Spare'><flavor type='text'>alpha\\nbeta</flavor></KE_paste>";
    tqtest::PeerProcess admin(Client(
        {"login:1:admin:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
         "send:<KC_acquirelock id='3' name='Core'/>", "recv:1",
         "send:<KE_addedge name='Core'><edge start='" + v1 + "' end='" + v2 + "'/></KE_addedge>", "recv:1",
         "send:<KE_addedge name='Core'><edge start='" + v1 + "' end='v7fffffff'/></KE_addedge>", "recv:1",
         addDevice("10.1.1.9", "70000"), "recv:1", addDevice("core=10.1.1.1\\n10.1.1.2", ""), "recv:2",
         "send:<KE_copy name='Core'>" + v1 + "," + v2 + ",</KE_copy>", "recv:1",
         "send:<KC_openmap id='4' name='Spare'/>", "recv:1", "send:<KC_acquirelock id='5' name='Spare'/>", "recv:1",
         text, "paste:Spare:cut", "recv:1", "paste:Spare", "recv:3", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output();
    std::ofstream(dir.File("done"));
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();

    std::vector<std::string> a = After(admin, 2);
    ASSERT_EQ(a.size(), 14u) << admin.Output();
    // The sender hears of its own edge, as everyone does.
    EXPECT_TRUE(StartsWith(a[0], "KU_addedge name=g")) << a[0];
    EXPECT_NE(a[0].find("start=" + v1), std::string::npos) << a[0];
    EXPECT_EQ(a[1], "KR id=0 response=406|Invalid vertex.");
    EXPECT_EQ(a[2], "KR id=0 response=406|Illegal port number \"70000\".");
    EXPECT_TRUE(StartsWith(a[3], "KU_addvertex")) << a[3];
    // The named device's label shows its name once it has it.
    EXPECT_TRUE(StartsWith(a[4], "KU_labelchange")) << a[4];
    EXPECT_NE(a[4].find("|core"), std::string::npos) << a[4];
    EXPECT_TRUE(StartsWith(a[5], "KU_addvertex")) << a[5];
    // Both flavours: the records the client decoded, and the names as text.
    EXPECT_EQ(a[6].rfind("KR id=0 response=200|[flavor type=tQ!r|map records, ", 0), 0u) << a[6];
    EXPECT_NE(a[6].find("[flavor type=text|10.0.0.1\\n10.0.0.2\\n]"), std::string::npos) << a[6];
    // The text flavour changed nothing; half a block is refused whole.
    EXPECT_EQ(a[9], "KR id=0 response=406|Could not paste: the clipboard data is damaged. (2052)");
    EXPECT_TRUE(StartsWith(a[10], "KU_addvertex")) << a[10];
    EXPECT_TRUE(StartsWith(a[11], "KU_addvertex")) << a[11];
    EXPECT_TRUE(StartsWith(a[12], "KU_addedge")) << a[12];

    // The user who watches heard the edge, the devices and the label,
    // none of the refusals, and nothing of the other map.
    std::vector<std::string> b = After(bob, 1);
    ASSERT_EQ(b.size(), 5u) << bob.Output();
    EXPECT_EQ(b[0], a[0]);
    EXPECT_EQ(b[1], a[3]);
    EXPECT_EQ(b[2], a[4]);
    EXPECT_EQ(b[3], a[5]);
    EXPECT_EQ(b[4], "[closed]");

    // The two address lines made a device named core and one named by its address,
    // both with the automatic probe.
    std::vector<CRouter*> devices = Devices(core);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(Address(devices[2]), "10.1.1.1");
    EXPECT_EQ(Name(devices[2]), "core");
    EXPECT_EQ(Address(devices[3]), "10.1.1.2");
    // A vertex names its device after its label's first line: the
    // default label shows the address of a device without a name.
    EXPECT_EQ(Name(devices[3]), "10.1.1.2");
    for (CRouter* device : {devices[2], devices[3]}) EXPECT_EQ(Probe(device), "com.quillbay.automatic");
    EXPECT_EQ(core.GetMainGraph()->GetNumEdges(), 1);

    // The pasted devices, with their addresses and probes, and the edge
    // between them; the damaged paste left nothing behind.
    std::vector<CRouter*> pasted = Devices(spare);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(Address(pasted[0]), "10.0.0.1");
    EXPECT_EQ(Address(pasted[1]), "10.0.0.2");
    for (CRouter* device : pasted) EXPECT_EQ(Probe(device), "com.quillbay.ping");
    EXPECT_EQ(spare.GetMainGraph()->GetNumVertices(), 2);
    EXPECT_EQ(spare.GetMainGraph()->GetNumEdges(), 1);
    ASSERT_EQ(core.CloseFile(), 0);
    ASSERT_EQ(spare.CloseFile(), 0);
}

TEST_F(DaemonRemoteMapObjectsTest, BadInputChangesNothingAndEveryChangeReachesTheOtherClient) {
    Start();
    RTQDoc core = NamedMap(dir.File("Core"));
    AddAdminAndWriters(core, {"bob"});
    CRouter* first = AddDevice(core, "10.0.0.1");
    CRouter* second = AddDevice(core, "10.0.0.2");
    CRouter* third = AddDevice(core, "10.0.0.3");
    CRouter* fourth = AddDevice(core, "10.0.0.4");
    ASSERT_TRUE(first && second && third && fourth);
    const std::string v1 = VertexID(core, first), v2 = VertexID(core, second), v3 = VertexID(core, third),
                      v4 = VertexID(core, fourth);
    auto* view = static_cast<CInternetPane*>(core.GetMainGraph());
    CEdge* edge = view->AddEdge(view->LookupRouter(first), view->LookupRouter(second));
    const std::string e = ID("e", edge->GetObjectID());
    const std::string drawn = ID("e", view->AddEdge(view->LookupRouter(first), view->LookupRouter(fourth))->GetObjectID());
    StartServer();

    // Without the lock an upload is refused and left nowhere.
    tqtest::PeerProcess bob(Client({"login:1:bob:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
                                    "send:<KE_setbackground name='Core'><zip name='other.png'>QUJD</zip>"
                                    "</KE_setbackground>",
                                    "recv:1", "wait:" + dir.File("done"), "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(bob, "KR id=0")) << bob.Output();
    EXPECT_NE(bob.Output().find("KR id=0 response=401|Map 'Core' is not locked."), std::string::npos) << bob.Output();
    auto move = [&](const std::string& from, const std::string& to) {
        return "send:<KE_moveedge name='Core' old='" + from + "' new='" + to + "'>" + e + ",</KE_moveedge>";
    };
    tqtest::PeerProcess admin(Client(
        {"login:1:admin:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
         "send:<KC_acquirelock id='3' name='Core'/>", "recv:1",
         // Neither an edge that does not end at the old vertex nor one that
         // already ends at the new one moves; then one that may.
         move(v3, v1), move(v1, v2), move(v1, v3), "send:<KE_removeedge name='Core'>e7fffffff,</KE_removeedge>",
         "recv:1", "send:<KE_removeedge name='Core'>" + drawn + "</KE_removeedge>", "send:<KE_addnetwork name='Core'>10.9.0.0/junk</KE_addnetwork>", "recv:1",
         "send:<KE_addnetwork name='Core'> 10.9.0.0/16 </KE_addnetwork>", "recv:1",
         // An empty line, a name without address, a host name (one the
         // resolver reads as a number, so that its look-up stays here).
         "send:<KE_adddevice name='Core'><addresses>\\nlonely=\\n10.2.2.2\\n127.1</addresses>"
         "<probedata id='com.quillbay.ping' port='' community='x'><parameters><param name='p'>1</param>"
         "</parameters></probedata></KE_adddevice>",
         "recv:2",
         // Of the parameters only those the probe type knows are kept.
         "send:<KE_adddevice name='Core'><addresses>10.3.3.3</addresses><probedata id='com.quillbay.tcp.http' "
         "port='8080' community=''><parameters><param name='URL Path'>/status</param><param name='Bogus'>1</param>"
         "</parameters></probedata></KE_adddevice>",
         "recv:1", "send:<KE_setbackground name='Core'/>", "recv:1",
         "send:<KE_setbackground name='Core'><zip name='bg.png'>QUJD</zip></KE_setbackground>", "recv:1",
         "send:<KE_pollintervalchange name='Core' seconds='soon'/>", "recv:1",
         "send:<KE_pollintervalchange name='Core' seconds='45'/>", "recv:1",
         "send:<KE_removevertex name='Core'>x1, " + v4 + ",v7fffffff</KE_removevertex>",
         "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output();
    std::ofstream(dir.File("done"));
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();

    std::vector<std::string> a = After(admin, 2);
    ASSERT_EQ(a.size(), 11u) << admin.Output();
    EXPECT_EQ(a[0], "KR id=0 response=406|Invalid edge.");
    EXPECT_EQ(a[1], "KR id=0 response=406|Can't parse network ID.");
    EXPECT_TRUE(StartsWith(a[2], "KU_addvertex")) << a[2];
    EXPECT_NE(a[2].find("kind=network"), std::string::npos) << a[2];
    for (size_t i : {3u, 4u, 5u}) EXPECT_TRUE(StartsWith(a[i], "KU_addvertex")) << a[i];
    EXPECT_EQ(a[6], "KR id=0 response=406|Expected one named background file.");
    EXPECT_TRUE(StartsWith(a[7], "KU_addvertex")) << a[7];
    EXPECT_NE(a[7].find("kind=background"), std::string::npos) << a[7];
    EXPECT_EQ(a[8], "KR id=0 response=406|Illegal polling interval.");
    EXPECT_TRUE(StartsWith(a[9], "KU_pollintervalchange")) << a[9];
    EXPECT_NE(a[9].find("seconds=45"), std::string::npos) << a[9];
    EXPECT_EQ(a[10], "[closed]");

    // The other client heard the one move, the edge's removal once, the
    // additions and the vertex's removal, in normalised form.
    std::vector<std::string> b = After(bob, 2);
    ASSERT_EQ(b.size(), 10u) << bob.Output();
    const std::string g = ID("g", core.GetUniqueGraphID());
    EXPECT_EQ(b[0], "KU_moveedge name=" + g + " old=" + v1 + " new=" + v3 + "|" + e);
    EXPECT_EQ(b[1], "KU_removeedge name=" + g + "|" + drawn + ",");
    for (size_t i : {2u, 3u, 4u, 5u}) EXPECT_EQ(b[i], a[i]) << i;
    EXPECT_EQ(b[6], a[7]);
    EXPECT_EQ(b[7], a[9]);
    EXPECT_EQ(b[8], "KU_removevertex name=" + g + "|" + v4 + ",");
    EXPECT_EQ(b[9], "[closed]");

    EXPECT_EQ(edge->GetV1(), view->LookupRouter(third));
    EXPECT_EQ(edge->GetV2(), view->LookupRouter(second));
    std::vector<CRouter*> devices = Devices(core);
    ASSERT_EQ(devices.size(), 6u);
    EXPECT_EQ(Address(devices[2]), "10.0.0.3");
    EXPECT_EQ(Address(devices[3]), "10.2.2.2");
    // The host name, with the address it resolved to.
    EXPECT_EQ(Address(devices[4]), "127.0.0.1");
    Str255 dns;
    devices[4]->GetDNSNBPName(dns);
    EXPECT_EQ(tqtest::P(dns), "127.1");
    Str255 community;
    devices[3]->GetCommunity(community);
    EXPECT_EQ(tqtest::P(community), "x");
    Str255 value;
    EXPECT_EQ(Probe(devices[5]), "com.quillbay.tcp.http");
    EXPECT_EQ(devices[5]->GetTCPPort(), 8080);
    EXPECT_TRUE(devices[5]->GetTCPProbeParam("URL Path"_p, value));
    EXPECT_EQ(tqtest::P(value), "/status");
    EXPECT_FALSE(devices[5]->GetTCPProbeParam("Bogus"_p, value));
    EXPECT_EQ(core.GetInternet()->GetPollingInterval(), 45);
    EXPECT_EQ(core.GetMainGraph()->GetNumEdges(), 1);
    std::string background;
    ASSERT_TRUE(static_cast<CGraphEditPane*>(view)->GetBackgroundImage(&background));
    EXPECT_EQ(background, "bg.png");
    EXPECT_EQ(tqtest::ReadFileBytes(Settings() + "/Custom Icons/bg.png"), "ABC");
    EXPECT_FALSE(XFile((Settings() + "/Custom Icons/other.png").c_str()).Exists());
    ASSERT_EQ(core.CloseFile(), 0);
}

// The retired URL probe type leads to the secure web script: a URL device
// keeps its search string and its user as that script's "Expected Text"
// and "User Name" wherever it comes from, and a client reads them back.
TEST_F(DaemonRemoteMapObjectsTest, AURLDeviceKeepsItsSearchStringAsASecureWebDeviceWhereverItComesFrom) {
    Start();
    const std::vector<std::pair<const char*, const char*>> urlParams = {
        {"URL Path", "/status"}, {"String to verify", "Welcome"}, {"User ID", "probe"}, {"Password", "pw"}};
    // A map saved with a device of the URL type itself, as older maps hold.
    CProbeType* urlType = gProbeTypeDatabase->FindByName("com.quillbay.url.https"_p, FALSE);
    ASSERT_NE(urlType, nullptr);
    {
        RTQDoc old = NamedMap(dir.File("Old"));
        SKNodeAddr at;
        SInt16 error = 0;
        ASSERT_TRUE(at->SpecifyAddress("10.0.0.9"_p, &error));
        const RProbeTypeID url(urlType->GetID());
        CRouter* device = old.GetInternet()->AddRouter(url, at, nullptr, 0);
        ASSERT_NE(device, nullptr);
        SKForgetHandle list(CTCPStringMap::NewEmptyHandle());
        for (const auto& [name, value] : urlParams)
            CTCPStringMap::AddToHandle(list.Get(), tqtest::MakeP(name).data(), tqtest::MakeP(value).data());
        device->SetTCPProbeInfo(8443, url, list.Get());
        old.SetDirtyBit();
        ASSERT_EQ(old.SaveFile(), 0);
        ASSERT_EQ(old.CloseFile(), 0);
    }
    RTQDoc core = NamedMap(dir.File("Core"));
    AddAdminAndWriters(core, {});
    CRouter* ping = AddDevice(core, "10.0.0.1");
    ASSERT_NE(ping, nullptr);
    const std::string v1 = VertexID(core, ping);
    StartServer();

    std::string probe = "<probedata id='com.quillbay.url.https' port='8443' community=''><parameters>";
    for (const auto& [name, value] : urlParams)
        probe += std::string("<param name='") + name + "'>" + value + "</param>";
    probe += "</parameters></probedata>";
    tqtest::PeerProcess admin(Client(
        {"login:1:admin:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
         "send:<KC_acquirelock id='3' name='Core'/>", "recv:1",
         "send:<KE_adddevice name='Core'><addresses>10.0.0.2</addresses>" + probe + "</KE_adddevice>", "recv:1",
         "send:<KC_setattribute id='4' name='Core' key='probedata' value=''><vertices>" + v1 + "</vertices>" + probe +
             "</KC_setattribute>",
         "recv:1", "send:<KC_getattribute id='5' name='Core' key='probedata'>" + v1 + "</KC_getattribute>", "recv:1",
         "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output();
    for (const char* param : {"[param name=Expected Text|Welcome]", "[param name=User Name|probe]"})
        EXPECT_NE(admin.Output().find(param), std::string::npos) << admin.Output();

    XFile oldFile(dir.File("Old").c_str());
    RTQDoc old;
    ASSERT_EQ(RTQDoc::OpenFile(&oldFile, &old), 0);
    auto at = [](RTQDoc doc, const std::string& address) -> CRouter* {
        for (CRouter* device : Devices(doc))
            if (Address(device) == address) return device;
        return nullptr;
    };
    const struct {
        const char* entry;
        CRouter* device;
    } entries[] = {
        {"added by a client", at(core, "10.0.0.2")},
        {"probe changed by a client", at(core, "10.0.0.1")},
        {"read from a map file", at(old, "10.0.0.9")},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        ASSERT_NE(e.device, nullptr);
        EXPECT_EQ(Probe(e.device), "com.quillbay.tcp.https");
        EXPECT_EQ(e.device->GetTCPPort(), 8443);
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"URL Path", "/status"}, {"Expected Text", "Welcome"}, {"User Name", "probe"}, {"Password", "pw"}}) {
            Str255 got;
            EXPECT_TRUE(e.device->GetTCPProbeParam(tqtest::MakeP(name).data(), got)) << name;
            EXPECT_EQ(tqtest::P(got), value) << name;
        }
    }
    ASSERT_EQ(old.CloseFile(), 0);
    ASSERT_EQ(core.CloseFile(), 0);
}

// Inside a network namespace of the test's own: snmpd answers on the inside
// end of a veth pair. The user who may write the map starts a discovery from
// an address the map does not hold yet; once his access is read-only, the
// lock he still holds starts no other.
TEST_F(DaemonRemoteMapObjectsTest, ADiscoveryFromAClientStartsAtANewDeviceOnlyWhileItsHolderMayWrite) {
    TQ_REQUIRE_TOOL("snmpd");
    tqtest::NetNamespace ns("rdisc");
    ASSERT_TRUE(ns.Ok());
    ASSERT_TRUE(ns.AddVeth());
    auto snmpd = tqtest::StartSnmpdInside(ns, dir, "agentAddress udp:161\nrocommunity tq-disc\nsysName agent.test\n");
    ASSERT_TRUE(snmpd->WaitForUdpPort(161)) << snmpd->Output();
    Start();
    // The new device looks its name up: with no server.
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    RTQDoc core = NamedMap(dir.File("Core"));
    AddAdminAndWriters(core, {"bob"});
    CInternet* internet = core.GetInternet();
    StartServer();

    const std::string discover = "send:<KE_autodiscover name='Core' address='agent=" + ns.InsideAddress() +
                                 "' community='tq-disc' hops='1'><filters></filters></KE_autodiscover>";
    tqtest::PeerProcess bob(Client({"login:1:bob:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
                                    "send:<KC_acquirelock id='3' name='Core'/>", "recv:1", discover,
                                    "wait:" + dir.File("started"), "send:<KE_autodiscoverycancel name='Core'/>",
                                    "wait:" + dir.File("revoked"), discover, "send:<KC_quit/>", "rest"}));
    // The discovery runs in the map's polls until the client cancels it.
    auto poll = [&](const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && !done()) {
            PollFor(5);
            app->PollDocuments();
        }
        return done();
    };
    ASSERT_TRUE(poll([&] { return internet->GetMapMaker() != nullptr; })) << bob.Output();
    std::ofstream(dir.File("started"));
    ASSERT_TRUE(poll([&] { return internet->GetMapMaker() == nullptr; })) << bob.Output();
    std::vector<CRouter*> devices = Devices(core);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(Address(devices[0]), ns.InsideAddress());
    EXPECT_EQ(Name(devices[0]), "agent");
    Str255 community;
    devices[0]->GetCommunity(community);
    EXPECT_EQ(tqtest::P(community), "tq-disc");

    CStreamAccessList* access = core.GetTarnAccessList();
    for (SInt32 n = 1; n <= access->GetNumItems(); n++) {
        Str255 user;
        access->NthUserName(n, user);
        if (tqtest::P(user) == "bob") access->SetPermission(n, kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, FALSE);
    }
    std::ofstream(dir.File("revoked"));
    ASSERT_TRUE(PollUntil(bob, "[closed]")) << bob.Output();
    EXPECT_EQ(internet->GetMapMaker(), nullptr);
    std::vector<std::string> b = After(bob, 2);
    ASSERT_GE(b.size(), 4u) << bob.Output();
    // The start device first; the discovery's reports, the last one saying
    // it is done; then the refusal and nothing after it.
    EXPECT_TRUE(StartsWith(b[0], "KU_addvertex")) << bob.Output();
    EXPECT_EQ(b[b.size() - 2], "KR id=0 response=401|Permission denied.");
    std::vector<std::string> reports;
    for (const std::string& line : b)
        if (StartsWith(line, "KU_autodiscoverystatus")) reports.push_back(line);
    ASSERT_FALSE(reports.empty()) << bob.Output();
    EXPECT_NE(reports.back().find(" status=done "), std::string::npos) << reports.back();
    EXPECT_EQ(std::count(b.begin(), b.end(), reports.back()), 1) << bob.Output();
    ASSERT_EQ(core.CloseFile(), 0);
}

}  // namespace
