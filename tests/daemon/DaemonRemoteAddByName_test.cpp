// A remote client adds devices by host name to a map of the daemon and
// saves it in the same breath: dnsmasq, the only name server of the test's
// network, answers the names; the saved file, read by the map file codec
// of the tests, holds the addresses they resolved to.
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CRouter.h"
#include "CTarnDispatcher.h"
#include "CTarnOpenMap.h"
#include "RTQDoc.h"
#include "ResolverNamespace.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "support/DaemonFixture.h"

namespace {

testing::Environment* const gResolver = testing::AddGlobalTestEnvironment(new tqtest::ResolverNamespace(
    "127.0.0.1 localhost\n", "nameserver 127.0.0.1\noptions timeout:2 attempts:2\n", "hosts: files dns\n"));

class DaemonRemoteAddByNameTest : public tqtest::DaemonRemoteTest {
protected:
    // dnsmasq on 127.0.0.1:53 answering host3.test and host4.test (stopped
    // when asked), the core, the map "Core" an administrator may edit, and
    // the server.
    void StartWithNameServer(bool stopped = false) {
        tqtest::WriteFileBytes(dir.File("hosts"), "10.9.7.3 host3.test\n10.9.7.4 host4.test\n");
        tqtest::WriteFileBytes(dir.File("empty.conf"), "");
        dnsmasq = std::make_unique<tqtest::PeerProcess>(std::vector<std::string>{
            "dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--conf-file=" + dir.File("empty.conf"),
            "--log-facility=-", "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
            "--addn-hosts=" + dir.File("hosts"), "--local=/test/", "--user=root", "--group=root", "--pid-file="});
        ASSERT_TRUE(dnsmasq->WaitForUdpPort(53)) << dnsmasq->Output();
        if (stopped) {
            ASSERT_EQ(kill(dnsmasq->Pid(), SIGSTOP), 0);
        }
        Start();
        core = NamedMap(path);
        AddAdminAndWriters(core, {});
        StartServer();
    }
    void TearDown() override {
        if (dnsmasq) kill(dnsmasq->Pid(), SIGCONT);
        DaemonRemoteTest::TearDown();
    }
    // The client takes the lock and sends the edit, then the rest and a
    // quit in the same breath.
    std::vector<std::string> EditAndThen(const std::string& edit, const std::string& then) {
        return Client({"login:1:admin:pw", "send:<KC_openmap id='2' name='Core'/>", "recv:1",
                       "send:<KC_acquirelock id='3' name='Core'/>", "recv:1", "send:" + edit + then + "<KC_quit/>",
                       "rest"});
    }
    static std::string AddDevices(const std::string& addresses) {
        return "<KE_adddevice name='Core'><addresses>" + addresses +
               "</addresses><probedata id='com.quillbay.ping' port='' community=''><parameters/></probedata>"
               "</KE_adddevice>";
    }

    std::unique_ptr<tqtest::PeerProcess> dnsmasq;
    const std::string path = dir.File("Core");
    RTQDoc core;
};

// Each device of the saved map with a DNS name: "name address" (hexadecimal).
std::string SavedDevices(const std::string& map) {
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    return tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import tqmapfile; "
        "d = tqmapfile.decode(open(sys.argv[2], 'rb').read()); "
        "[print(f['device']['dns'] or '-', '%08x' % f['device']['addr']) for c, f in d['records'] "
        "if c in ('Rtr0', 'Rtr1')]\" '" +
        codec + "' '" + map + "'");
}

}  // namespace

// One edit of four lines, a save and a quit sent together: the host names
// the server knows become devices at their addresses (the one given a
// name keeps it), the unknown one is left out, the literal address is
// added in its place in the list; every new device is announced before
// the save is answered, and the saved file holds what the map holds.
TEST_F(DaemonRemoteAddByNameTest, ADeviceAddedByNameIsSavedWithTheAddressItResolvedTo) {
    TQ_REQUIRE_TOOL("dnsmasq");
    ASSERT_NO_FATAL_FAILURE(StartWithNameServer());
    tqtest::PeerProcess admin(EditAndThen(AddDevices("host3.test\\ncore=host4.test\\nnosuch.test\\n10.1.1.1"),
                                          "<KC_savemap id='4' name='Core'/>"));
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output() << dnsmasq->Output();

    std::vector<std::string> lines = tqtest::SplitLines(admin.Output());
    size_t saved = lines.size(), announced = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].rfind("KR id=4 ", 0) == 0) saved = i;
        if (lines[i].rfind("KU_addvertex", 0) == 0 && i < saved) announced++;
    }
    ASSERT_LT(saved, lines.size()) << admin.Output();
    EXPECT_EQ(lines[saved], "KR id=4 response=200|") << admin.Output();
    EXPECT_EQ(announced, 3u) << admin.Output();

    std::vector<std::string> shown;
    core.GetInternet()->DoForRouters1(
        [](CObject* r, void* out) {
            auto* device = static_cast<CRouter*>(r);
            Str255 dns, address, name;
            device->GetDNSNBPName(dns);
            device->GetAddress()->GetString(address);
            device->GetUserDefinedName(name);
            static_cast<std::vector<std::string>*>(out)->push_back(tqtest::P(dns) + " " + tqtest::P(address) + " " +
                                                                   tqtest::P(name));
        },
        &shown);
    // DNS name, address, the name the device shows.
    EXPECT_EQ(shown, (std::vector<std::string>{"host3.test 10.9.7.3 host3.test", "host4.test 10.9.7.4 core",
                                               " 10.1.1.1 10.1.1.1"}));
    EXPECT_EQ(SavedDevices(path), "host3.test 0a090703\nhost4.test 0a090704\n- 0a010101\n");
    ASSERT_EQ(core.CloseFile(), 0);
}

// The map closes while a name is being looked up (the name server stopped):
// nothing is added to it, and the sender's waiting command is answered
// after it heard the map close.
TEST_F(DaemonRemoteAddByNameTest, AMapThatClosesDuringTheLookUpLetsTheSenderGoOn) {
    TQ_REQUIRE_TOOL("dnsmasq");
    ASSERT_NO_FATAL_FAILURE(StartWithNameServer(true));
    tqtest::PeerProcess admin(EditAndThen(AddDevices("host3.test"), "<KC_version id='5'>0.5</KC_version>"));
    CTarnOpenMap* map = nullptr;
    for (int n = 0; n < 2000 && !(map && map->IsWaiting()); n++) {
        PollFor(10);
        map = gTarnDispatcher ? gTarnDispatcher->FindTarnOpenMap("Core"_p) : nullptr;
    }
    ASSERT_TRUE(map && map->IsWaiting()) << admin.Output();
    ASSERT_EQ(core.CloseFile(), 0);
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output();
    const std::string out = admin.Output();
    const size_t heard = out.find("KU_closemap"), answered = out.find("KR id=5 response=200|0.5");
    EXPECT_NE(heard, std::string::npos) << out;
    EXPECT_NE(answered, std::string::npos) << out;
    EXPECT_LT(heard, answered) << out;
    EXPECT_EQ(out.find("KU_addvertex"), std::string::npos) << out;
}

// A discovery from a host name starts at a device at the name's address
// (no hops here: the start alone), saved by the save sent behind it.
TEST_F(DaemonRemoteAddByNameTest, ADiscoveryFromAHostNameStartsAtTheAddressItResolvedTo) {
    TQ_REQUIRE_TOOL("dnsmasq");
    ASSERT_NO_FATAL_FAILURE(StartWithNameServer());
    tqtest::PeerProcess admin(EditAndThen("<KE_autodiscover name='Core' address='edge=host3.test' community='' "
                                          "hops='0'><filters></filters></KE_autodiscover>",
                                          "<KC_savemap id='4' name='Core'/>"));
    ASSERT_TRUE(PollUntil(admin, "[closed]")) << admin.Output() << dnsmasq->Output();
    const std::string out = admin.Output();
    EXPECT_LT(out.find("KU_addvertex"), out.find("KR id=4 response=200|")) << out;
    EXPECT_EQ(SavedDevices(path), "host3.test 0a090703\n");
    ASSERT_EQ(core.CloseFile(), 0);
}
