// The built-in pages in a real browser: headless Chromium, driven through
// WebDriver by tests/web/data/browser_check.py, over the test's web server
// with a map of devices (one down, one down and acknowledged) and a link
// at 45 % utilisation.
#include <gtest/gtest.h>

#include <string>

#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "support/WebMapWorld.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

using webtest::Has;
using webtest::ModelDoc;

// The value the script printed for a name (its JSON text); empty when it
// printed none.
std::string Seen(const std::string& output, const std::string& name) {
    for (const std::string& line : tqtest::SplitLines(output))
        if (line.rfind(name + "|", 0) == 0) return line.substr(name.size() + 1);
    return "";
}

class WebBrowserPeer : public webtest::WebMapTest {};

TEST_F(WebBrowserPeer, ChromiumReadsThePagesFollowsLinksAndRunsNoInput) {
    TQ_REQUIRE_TOOL("chromium");
    TQ_REQUIRE_TOOL("chromedriver");
    if (tqtest::RunProgram({"/usr/bin/python3", "-c", "import selenium"}) != 0) {
        if (tqtest::UnderCI()) FAIL() << "python3-selenium is not installed";
        GTEST_SKIP() << "python3-selenium is not installed";
    }
    const std::string evil = "<svg onload=window.pwned=1>";
    W().Users()->AddUserToGroup(tqtest::MakeP(evil).data(), "Administrators"_p);
    ModelDoc* lab = AddMap("Lab");
    Permit(lab, "ann");
    CRouter* core = Add("10.0.0.1", kPing, "core");
    core->SetUserDefinedName("core"_p);
    core->SetStatusUP();
    CRouter* down = Add("10.0.0.2", kPing, "down");
    down->SetUserDefinedName("down"_p);
    down->SetStatusDOWN();
    CRouter* acked = Add("10.0.0.3", kPing, "acked");
    acked->SetUserDefinedName("acked"_p);
    acked->SetStatusDOWN();
    acked->Acknowledge("seen"_p);
    CNetworkList* nets = itsMap->GetNetworkList();
    CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
    CLink* link = New<CLink>([core, net](CLink* l) { l->ILink(core, net, 7); });
    link->SetPreferredSpeed(10000000);
    LinkTrafficStats prev{}, curr{};
    prev.sysUpTime = 100;
    curr.sysUpTime = 200;
    curr.inOctetsLo = 562500;
    link->SetCurrStats(curr);
    link->SetPrevStats(prev);
    ModelDoc* hostile = AddMap("<img src=x onerror=window.pwned=1>");
    Permit(hostile, evil.c_str());
    Start();

    std::string out = W().Run({"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/browser_check.py",
                               std::to_string(W().itsPort), W().Scratch("chromium-profile"), evil},
                              180000);
    ASSERT_EQ(Seen(out, "done"), "true") << out;

    // Chromium asks for no PNG by itself; the templates' cookie does.
    EXPECT_EQ(Seen(out, "png_before_cookie"), "\"image/x-png\"") << out;
    EXPECT_EQ(Seen(out, "png_after_cookie"), "\"image/png\"") << out;
    EXPECT_EQ(Seen(out, "map_png_type"), "\"image/png\"") << out;
    // "/" leads to the guest index: its directive's title, no directive
    // lines; a guest sees View, an administrator Edit.
    EXPECT_EQ(Seen(out, "root_url"), "\"" + W().URL("/~guest/!index.html") + "\"") << out;
    EXPECT_EQ(Seen(out, "root_title"), "\"Guest Index\"") << out;
    EXPECT_EQ(Seen(out, "root_source_has_directive"), "false") << out;
    EXPECT_TRUE(Has(Seen(out, "guest_mode"), "View")) << out;
    EXPECT_FALSE(Has(Seen(out, "guest_mode"), "Edit")) << out;
    EXPECT_TRUE(Has(Seen(out, "admin_mode"), "Edit access")) << out;
    // Every picture of the device list arrived; the map picture too.
    std::string images = Seen(out, "device_list_images");
    EXPECT_TRUE(Has(images, "!status_down.gif\", true, 12]")) << images;
    EXPECT_TRUE(Has(images, "!status_okay.gif\", true, 12]")) << images;
    EXPECT_TRUE(Has(images, "!blank.gif\", true, 1]")) << images;
    EXPECT_FALSE(Has(images, "false")) << images;
    EXPECT_FALSE(Has(images, ", 0]")) << images;
    EXPECT_TRUE(Has(Seen(out, "map_image"), "true, 32]")) << out;
    // The device link leads to the device's page.
    EXPECT_TRUE(Has(Seen(out, "clicked_heading"), "core")) << out;
    EXPECT_TRUE(Has(Seen(out, "clicked_url"), "/Lab/device/10.0.0.1%3APing/!device.html")) << out;
    EXPECT_EQ(Seen(out, "refresh"), "\"60\"") << out;
    // Hostile texts are shown, never run.
    for (const char* page : {"query", "map", "index"})
        EXPECT_EQ(Seen(out, std::string("xss_") + page + "_pwned"), "\"undefined\"") << page << out;
    // Chromium sends the query's "<" and ">" percent-escaped.
    EXPECT_TRUE(Has(Seen(out, "xss_query_text"), "x=%3Cscript%3Ewindow.pwned=1%3C/script%3E")) << out;
    EXPECT_TRUE(Has(Seen(out, "xss_map_text"), "<img src=x onerror=window.pwned=1>")) << out;
    EXPECT_TRUE(Has(Seen(out, "xss_index_text"), "<img src=x onerror=window.pwned=1>")) << out;
    EXPECT_TRUE(Has(Seen(out, "xss_index_text"), evil)) << out;
}

}  // namespace
