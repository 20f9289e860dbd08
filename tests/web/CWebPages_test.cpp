// The built-in web pages as the server fills them for a map of devices:
// every page is HTML that xmllint reads without an error, and every link
// between them leads to a page (a crawl from both indexes meets no 404).
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <regex>
#include <set>
#include <string>

#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CWebDispatcher.h"
#include "CWebFile.h"
#include "CWebFileDatabase.h"
#include "CWebFileList.h"
#include "support/WebMapWorld.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

using tqtest::MakeP;
using webtest::Has;
using webtest::ModelDoc;

class WebPagesTest : public webtest::WebMapTest {
protected:
    // A map "Lab" that ann may read: a device up, one down, one down and
    // acknowledged, and a link.
    void MakeLab() {
        ModelDoc* doc = AddMap("Lab");
        Permit(doc, "ann");
        CRouter* up = Add("10.0.0.1", kPing, "core");
        itsDevice = up;
        Add("10.0.0.2", kPing, "edge")->SetStatusDOWN();
        CRouter* acked = Add("10.0.0.3", kPing, "acked");
        acked->SetStatusDOWN();
        acked->Acknowledge("seen"_p);
        up->SetStatusUP();
        CNetworkList* nets = itsMap->GetNetworkList();
        CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
        itsLink = New<CLink>([up, net](CLink* l) { l->ILink(up, net, 7); });
        Start();
    }
    // Where an object's page of the map folder is asked for: the object's
    // own path for the pages of devices, links and networks.
    std::string PathOf(const std::string& file) {
        Str255 url;
        url[0] = 0;
        if (file.rfind("!device", 0) == 0) CWebDispatcher::ConstructDeviceURL(itsDevice, url);
        if (file.rfind("!link", 0) == 0) CWebDispatcher::ConstructLinkURL(itsLink, url);
        if (file.rfind("!network", 0) == 0) CWebDispatcher::ConstructNetworkURL(itsLink->GetNetwork(), url);
        std::string path = url[0] ? tqtest::P(url) : "/Lab/document/_/x";
        return path.substr(0, path.rfind('/') + 1) + file;
    }
    CRouter* itsDevice = nullptr;
    CLink* itsLink = nullptr;
    static std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }
    // xmllint's complaints about the page's body; empty when it has none.
    std::string Lint(const std::string& body) {
        std::string file = W().Scratch("page.html");
        tqtest::WriteFileBytes(file, body);
        return tqtest::RunOracle("xmllint --html --noout '" + file + "' 2>&1; true");
    }
    static std::string Resolve(const std::string& base, const std::string& href) {
        if (href.empty() || href[0] == '/') return href;
        return base.substr(0, base.rfind('/') + 1) + href;
    }
};

TEST_F(WebPagesTest, EveryBuiltInPageIsHTMLThatXmllintReads) {
    TQ_REQUIRE_TOOL("xmllint");
    MakeLab();
    struct Folder {
        const char* name;
        std::string path;  // where its pages are asked for
    } folders[] = {{"admin", "/~admin/"}, {"guest", "/~guest/"}, {"PerMapHTML", "/Lab/document/_/"}};
    SInt32 pages = 0;
    for (const Folder& f : folders) {
        CWebFileList* list = gWebFileDatabase->FindWebFileList(MakeP(f.name).data());
        ASSERT_NE(list, nullptr) << f.name;
        for (SInt32 n = 1; n <= list->GetFileCount(); n++) {
            Str255 name;
            list->GetNthFile(n)->GetFileName(name);
            std::string file = tqtest::P(name);
            // Templates are read around the pages; charts come with chart
            // drawing.
            if (file.size() < 5 || file.substr(file.size() - 5) != ".html" || file == "!template.html" ||
                file == "!chart.html")
                continue;
            std::string path = f.path[1] == '~' ? f.path + file : PathOf(file);
            std::string reply = Get(path, Basic("ann:pw"));
            std::string body = Body(reply);
            // Fragments (bars, styles, pop-ups) are parts of pages, not
            // pages: they are read inside the pages that include them.
            if (!Has(body, "<HTML>")) continue;
            pages++;
            EXPECT_EQ(Lint(body), "") << path << "\n" << body;
            EXPECT_FALSE(Has(body, "(NOT_FOUND")) << path << "\n" << body;
            EXPECT_FALSE(Has(body, "[Not found")) << path << "\n" << body;
        }
    }
    EXPECT_GT(pages, 30);
}

TEST_F(WebPagesTest, ACrawlFromBothIndexesMeetsNoMissingPage) {
    MakeLab();
    // "/" leads to the guest index, whose title is its directive's and
    // whose directive lines are gone.
    std::string root = Get("/", Basic("ann:pw"));
    EXPECT_EQ(StatusLine(root), "HTTP/1.1 301 Moved Permanently") << root;
    EXPECT_TRUE(Has(root, "Location: " + W().URL("/~guest/!index.html"))) << root;
    std::string index = Get("/~guest/!index.html");
    EXPECT_TRUE(Has(index, "<TITLE>Guest Index</TITLE>")) << index;
    EXPECT_FALSE(Has(index, "#version")) << index;
    EXPECT_FALSE(Has(index, "#title")) << index;

    std::deque<std::string> todo{"/~guest/index.html", "/~admin/!index.html"};
    std::set<std::string> seen(todo.begin(), todo.end());
    const std::regex href("<A[^>]*HREF=\"([^\"]*)\"", std::regex::icase);
    size_t fetched = 0;
    while (!todo.empty() && fetched < 300) {
        std::string path = todo.front();
        todo.pop_front();
        std::string reply = Get(path, Basic("ann:pw"));
        fetched++;
        EXPECT_EQ(StatusLine(reply).rfind("HTTP/1.1 200", 0), 0u) << path << "\n" << reply;
        std::string body = Body(reply);
        // A device's information text is the model's: its underlined runs
        // link to what they name, not to pages.
        size_t info = body.find("<DIV CLASS=\"info\">");
        if (info != std::string::npos) body.erase(info, body.find("</DIV>", info) - info);
        for (auto it = std::sregex_iterator(body.begin(), body.end(), href); it != std::sregex_iterator(); ++it) {
            std::string next = Resolve(path, (*it)[1].str());
            if (next.rfind("/", 0) != 0 || !seen.insert(next).second) continue;
            todo.push_back(next);
        }
    }
    // The crawl reached the map's pages and its devices' pages.
    EXPECT_TRUE(seen.count("/Lab/document/_/device_list.html")) << fetched;
    bool device = false;
    for (const std::string& path : seen) device = device || Has(path, "/Lab/device/");
    EXPECT_TRUE(device);
    EXPECT_GT(fetched, 20u);
}

}  // namespace
