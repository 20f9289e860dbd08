// The template values, filled by the web server into pages of the test's
// own: a map of devices and links on the fixed clock of the map fixture,
// fetched over loopback by a small client in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CStripChartData.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CTCPProbeInfo.h"
#include "CWebDispatcher.h"
#include "CWebPlugins.h"
#include "PngRead.h"
#include "RHTMLWriter.h"
#include "support/LoginFailuresMade.h"
#include "support/WebMapWorld.h"
#include "TestSupport.h"
#include "XPaletteImage.h"

namespace {

using webtest::Has;
using webtest::ModelDoc;
using WebPluginsTest = webtest::WebMapTest;

LinkTrafficStats Sample(UInt32 upTime, UInt32 outOctets) {
    LinkTrafficStats s{};
    s.sysUpTime = upTime;
    s.outOctetsLo = outOctets;
    return s;
}

TEST_F(WebPluginsTest, StatusTablesOfAMap) {
    ModelDoc* doc = AddMap("Lab");
    doc->SetWebFolderName("T"_p);
    Permit(doc, "bob");
    Permit(doc, "<svg onload=window.pwned=1>");
    CRouter* up = Add("10.0.0.1", kPing, "core");
    CRouter* down = Add("10.0.0.2", kPing, "edge-router-with-a-long-name");
    CRouter* acked = Add("10.0.0.3", kPing, "acked");
    up->SetUserDefinedName("core"_p);
    down->SetUserDefinedName("edge-router-with-a-long-name"_p);
    acked->SetUserDefinedName("acked"_p);
    up->SetStatusUP();
    up->ValidateSysUpTime(100 * (2 * 86400 + 3 * 3600 + 4 * 60 + 5));
    down->SetStatusDOWN();
    acked->SetStatusDOWN();
    acked->Acknowledge("seen"_p);
    CNetworkList* nets = itsMap->GetNetworkList();
    CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
    CLink* link = New<CLink>([up, net](CLink* l) { l->ILink(up, net, 7); });
    link->SetPreferredSpeed(10000000);
    // 562,500 octets sent in one second on a 10 Mbit/s half-duplex link:
    // 45 %, and the status line's byte rate (which counts what links send).
    link->SetCurrStats(Sample(200, 562500));
    link->SetPrevStats(Sample(100, 0));
    ASSERT_EQ(link->GetUtilization().GetWhole(), 45);

    Page("status.html", "#title \"S\"\n<PRE>${fullstatus}</PRE>\n${setnamefieldwidth:0}[${devicelist}]\n");
    Page("widths.html", "#template \"none\"\n${setnamefieldwidth:-5}${fullstatus}");
    Page("outages.html", "#template \"none\"\n${currentoutages}|${currentlinkoutages}");
    Page("errors.html", "#template \"none\"\n${errorstatus}|${errorstatus_orig}");
    Start();

    std::string page = Body(Get("/Lab/document/Lab/status.html", Basic("bob:pw")));
    // The header line on the fixed clock, then the table heads.
    Str255 date, time;
    XDateTime now(XDateTime::kNow);
    now.GetString_MonthDD(date);
    now.GetString_HHMMSS(time);
    EXPECT_TRUE(Has(page, tqtest::P(date) + " " + tqtest::P(time) +
                              "   3 nodes,   2 down,   1 links,   0 down,    0 pk/s,  562 K by/s<BR><BR>"))
        << page;
    EXPECT_TRUE(Has(page, "Device               Stat    SysUpTime  Avail  Loss  Probe  Address<BR>")) << page;
    EXPECT_TRUE(Has(page, "Link                 Prt Stat TPkt TBytes TErr TDis  RPkt RBytes RErr RDis  Util  Segment<BR>"))
        << page;
    // Names linked and padded or cut to 20; the up time's fields; red DOWN,
    // plain ACK.
    EXPECT_TRUE(Has(page, ">core</A>                 UP     2+03:04:05    0.0   0.0  Ping   10.0.0.1<BR>")) << page;
    EXPECT_TRUE(Has(page, ">edge-router-with-a-l</A> <FONT COLOR=\"#FF0000\">DOWN </FONT>            ")) << page;
    EXPECT_TRUE(Has(page, ">acked</A>                ACK              ")) << page;
    // The link at 45 % is flagged in red with an asterisk.
    EXPECT_TRUE(Has(page, "<FONT COLOR=\"#FF0000\"> 45.0%*</FONT>")) << page;
    // The device list: heads, worst first, a status picture per device.
    EXPECT_TRUE(Has(page, "<TABLE BORDER=0 cellspacing=0 bgcolor=\"#FFFF80\"><TR bgcolor=\"#FF9090\">"
                          "<TH align=left>Status</TH><TH align=left>Name</TH>"))
        << page;
    EXPECT_LT(page.find("!status_down.gif"), page.find("!status_down_ack.gif")) << page;
    EXPECT_TRUE(Has(page, "hspace=70")) << page;

    // A negative width neither pads nor cuts; the next page starts at 20.
    std::string wide = Body(Get("/Lab/document/Lab/widths.html", Basic("bob:pw")));
    EXPECT_TRUE(Has(wide, ">edge-router-with-a-long-name</A> <FONT")) << wide;
    EXPECT_TRUE(Has(wide, ">core</A> UP")) << wide;
    page = Body(Get("/Lab/document/Lab/status.html", Basic("bob:pw")));
    EXPECT_TRUE(Has(page, ">core</A>                 UP")) << page;

    // The error reports list down devices only; the busy link is in the
    // utilisation table, not the error table, and once in the single list.
    std::string errors = Body(Get("/Lab/document/Lab/errors.html", Basic("bob:pw")));
    std::string two = errors.substr(0, errors.find('|')), one = errors.substr(errors.find('|') + 1);
    const std::string linkHead = "Link                 Prt Stat";
    for (const std::string& report : {two, one}) {
        EXPECT_FALSE(Has(report, ">core</A>")) << report;
        EXPECT_TRUE(Has(report, ">acked</A>")) << report;
        EXPECT_EQ(report.find("45.0%*"), report.rfind("45.0%*")) << report;
    }
    size_t firstTable = two.find(linkHead), secondTable = two.find(linkHead, firstTable + 1);
    ASSERT_NE(secondTable, std::string::npos) << two;
    EXPECT_GT(two.find("45.0%*"), secondTable) << two;
    EXPECT_EQ(one.find(linkHead, one.find(linkHead) + 1), std::string::npos) << one;
    EXPECT_TRUE(Has(one, "45.0%*")) << one;

    // Current outages: the two down devices, the acknowledged one marked
    // (no "#" in its colour); no link is down.
    std::string outages = Body(Get("/Lab/document/Lab/outages.html", Basic("bob:pw")));
    EXPECT_TRUE(Has(outages, "<TH align=left>Device</TH><TH align=left>Duration</TH></TR>")) << outages;
    EXPECT_TRUE(Has(outages, ">acked</A>                <FONT COLOR=\"0000FF\">(ACK'd)</FONT></TD>")) << outages;
    EXPECT_TRUE(Has(outages, "|<TABLE BORDER=0><TR bgcolor=\"#90FF90\"><TH width=\"500\" height=\"20\">None</TH>"
                             "</TR></TABLE>"))
        << outages;
    // Nothing down: the green table.
    down->SetStatusUP();
    acked->SetStatusUP();
    outages = Body(Get("/Lab/document/Lab/outages.html", Basic("bob:pw")));
    EXPECT_EQ(outages.substr(0, outages.find('|')),
              "<TABLE BORDER=0><TR bgcolor=\"#90FF90\"><TH width=\"500\" height=\"20\">None</TH></TR></TABLE>");
}

// Counters are unsigned 32-bit differences: one above 2^31 is written as
// the count it is, never as a negative number.
TEST_F(WebPluginsTest, CountersAbove2To31AreWrittenUnsigned) {
    ModelDoc* doc = AddMap("Lab");
    doc->SetWebFolderName("T"_p);
    Permit(doc, "bob");
    CRouter* core = Add("10.0.0.1", kPing, "core");
    CNetworkList* nets = itsMap->GetNetworkList();
    CNetwork* net = New<CNetwork>([nets](CNetwork* n) { n->INetwork(nets); });
    CLink* link = New<CLink>([core, net](CLink* l) { l->ILink(core, net, 7); });
    LinkTrafficStats now = Sample(200, 0x90000000), before = Sample(100, 0);
    now.inErrors = 0x80000001;
    link->SetCurrStats(now);
    link->SetPrevStats(before);
    Page("status.html", "#template \"none\"\n${fullstatus}");
    Start();
    std::string page = Body(Get("/Lab/document/Lab/status.html", Basic("bob:pw")));
    EXPECT_TRUE(Has(page, " UP      0 2415919104    0    0    0      0 <FONT COLOR=\"#FF0000\">2147483649*</FONT>")) << page;
    EXPECT_FALSE(Has(page, " -")) << page;
}

// The device list of a map far longer than the pieces the list is gathered
// in, byte for byte: hostile and long names escaped (a name of 200 "<"
// grows to 1,000 bytes), worst status first, names whole at a negative
// width and cut or padded (past 32 blanks) at width 45.
TEST_F(WebPluginsTest, ALongDeviceListComesOutWholeAndEscaped) {
    ModelDoc* lab = AddMap("Lab");
    lab->SetWebFolderName("T"_p);
    Permit(lab, "bob");
    std::vector<CRouter*> devices;
    for (int i = 0; i < 300; i++) {
        std::string address = "10.2." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
        CRouter* device = Add(address.c_str());
        if (i % 3 == 0) device->SetUserDefinedName(tqtest::MakeP("<b id=\"" + std::to_string(i) + "\">&\x8A").data());
        if (i % 3 == 1) device->SetUserDefinedName(tqtest::MakeP(std::string(200, '<')).data());
        if (i % 7 == 0) device->SetStatusDOWN();
        devices.push_back(device);
    }
    Page("list.html", "#template \"none\"\n${setnamefieldwidth:-5}${devicelist}|${setnamefieldwidth:45}${devicelist}");
    Start();

    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '<') out += "&#60;";
            else if (c == '>') out += "&#62;";
            else if (c == '"') out += "&#34;";
            else if (c == '&') out += "&#38;";
            else if (c == '\x8A') out += "&#228;";
            else out += c;
        }
        return out;
    };
    const std::string cell = "<TD ALIGN=LEFT VALIGN=MIDDLE>";
    auto list = [&](SInt32 width) {
        std::vector<CRouter*> order;
        for (CRouter* d : devices)
            if (d->GetStatus() == kNodeDown) order.push_back(d);
        for (CRouter* d : devices)
            if (d->GetStatus() != kNodeDown) order.push_back(d);
        std::string out = "<TABLE BORDER=0 cellspacing=0 bgcolor=\"#FFFF80\"><TR bgcolor=\"#FF9090\">"
                          "<TH align=left>Status</TH><TH align=left>Name</TH><TH align=left>Condition</TH>"
                          "<TH align=left>Date</TH><TH align=left>Time</TH><TH align=left>Probe</TH>"
                          "<TH align=center>Port</TH></TR>";
        for (CRouter* d : order) {
            Str255 name, address, condition, date, time;
            d->GetNickName(name);
            d->GetAddressStr(address);
            d->GetStatusLevelCondition(condition);
            d->GetTimeLastStatusChange().GetString_MMDD(date);
            d->GetTimeLastStatusChange().GetString_HHMMSS(time);
            std::string shown = tqtest::P(name);
            size_t blanks = 0;
            if (width >= 0 && shown.size() > size_t(width)) shown.resize(size_t(width));
            if (width >= 0 && shown.size() < size_t(width)) blanks = size_t(width) - shown.size();
            out += std::string("<TR><TD ALIGN=CENTER VALIGN=MIDDLE><IMG SRC=\"/~image/") +
                   (d->GetStatus() == kNodeDown ? "!status_down.gif" : "!status_unknown.gif") + "\" alt=\"\"></TD>" +
                   cell + "<A HREF=\"/Lab/device/" + tqtest::P(address) + "%3APing/!device.html\">" + escaped(shown) +
                   "</A>" + std::string(blanks, ' ') + "</TD>" + cell +
                   (condition[0] == 0 ? "&nbsp;" : escaped(tqtest::P(condition))) + "</TD>" + cell +
                   tqtest::P(date) + "</TD>" + cell + tqtest::P(time) + "</TD>" + cell +
                   "Ping</TD><TD ALIGN=CENTER VALIGN=MIDDLE>N/A</TD></TR>";
        }
        out += "<TR>";
        for (const char* space : {"25", "60", "90", "20", "35", "70", "20"})
            out += std::string("<TD><IMG SRC=\"/~image/!blank.gif\" hspace=") + space + " alt=\"\"></TD>";
        return out + "</TR></TABLE>";
    };
    std::string page = Body(Get("/Lab/document/Lab/list.html", Basic("bob:pw")));
    ASSERT_GT(page.size(), size_t(200000));
    // Compared whole, the difference shown from its first byte (gtest's
    // own diff of two 360 KB texts takes minutes).
    std::string want = list(-1) + "|" + list(45);
    size_t at = std::mismatch(page.begin(), page.end(), want.begin(), want.end()).first - page.begin();
    EXPECT_EQ(page.size(), want.size());
    EXPECT_EQ(page.substr(at, 200), want.substr(std::min(at, want.size()), 200)) << "at byte " << at;

    // A device URL is cut at 255 bytes, even inside an escape.
    ModelDoc* blank = AddMap(std::string(100, ' ').c_str());
    CRouter* device = Add("10.3.0.1");
    Str255 url;
    CWebDispatcher::ConstructDeviceURL(device, url);
    std::string spaces;
    for (int i = 0; i < 85; i++) spaces += "%20";
    EXPECT_EQ(tqtest::P(url), ("/" + spaces).substr(0, 255));
    (void)blank;
}

// The administrator's device list covers every open map: the link of each
// row is the device's own URL while the rows switch between maps and probe
// kinds, and a device of a map no longer open links nowhere. The links go
// into the page unescaped, which is sound only while URL escaping covers
// every byte HTML escapes.
TEST_F(WebPluginsTest, TheDeviceListLinksEachDeviceOfEveryMap) {
    for (int byte = 1; byte < 256; byte++) {
        Str255 text = {1, UInt8(byte)}, url;
        CWebDispatcher::EscapeStr(text, url);
        if (RHTMLWriter::cCompleteISOCharSet[byte] != nullptr) {
            EXPECT_EQ(url[0], 3) << "byte " << byte;
        }
    }

    AddMap("Lab");
    CInternet* labMap = itsMap;
    AddMap("A&B <x>");
    CInternet* oddMap = itsMap;
    AddMap(std::string(100, ' ').c_str());
    CInternet* blankMap = itsMap;
    ModelDoc* closed = New<ModelDoc>(&ModelDoc::IModelDoc, "Closed");
    itsMapDispatcher->DependUponInternet(closed->itsInternet);
    struct Row {
        CInternet* map;
        const char* address;
        SInt32 probe;
        std::string href, port, probeName;
    };
    std::vector<Row> rows = {
        {labMap, "10.4.0.1", kPing, "/Lab/device/10.4.0.1%3APing/!device.html", "N/A", "Ping"},
        {oddMap, "10.4.0.2", kSNMPv2c, "/A%26B%20%3Cx%3E/device/10.4.0.2%3ASNMP%20v2c/!device.html", "N/A",
         "SNMP v2c"},
        {closed->itsInternet, "10.4.0.3", kPing, "", "N/A", "Ping"},
        {oddMap, "10.4.0.4", kHTTP, "", "8080", "HTTP"},
        {labMap, "10.4.0.5", kSNMPv2c, "/Lab/device/10.4.0.5%3ASNMP%20v2c/!device.html", "N/A", "SNMP v2c"},
        {blankMap, "10.4.0.6", kPing, "", "N/A", "Ping"},
        {labMap, "10.4.0.7", kHTTP, "/Lab/device/10.4.0.7%3AHTTP/!device.html", "0", "HTTP"},
    };
    std::string spaces;
    for (int i = 0; i < 85; i++) spaces += "%20";
    rows[5].href = ("/" + spaces).substr(0, 255);
    std::vector<CRouter*> devices;
    for (Row& row : rows) {
        itsMap = row.map;
        devices.push_back(Add(row.address, row.probe));
    }
    Handle params = XNewHandle(0);
    devices[3]->SetTCPProbeInfo(8080, RProbeTypeID(kHTTP), params);
    XDisposeHandle(params);
    char hash[16];
    snprintf(hash, sizeof hash, "%lx", (unsigned long)devices[3]->GetTCPProbeInfo()->GetTCPHashCode());
    rows[3].href = "/A%26B%20%3Cx%3E/device/10.4.0.4%3AHTTP%3A8080%3A" + std::string(hash) + "/!device.html";
    itsMap = labMap;
    tqtest::RunProgram({"mkdir", "-p", W().WebPages() + "/~AdminHTML"});
    tqtest::WriteFileBytes(W().WebPages() + "/~AdminHTML/list.html", "#template \"none\"\n${devicelist}");
    Start();

    std::string page = Body(Get("/~admin/list.html", Basic("ann:pw")));
    size_t at = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        Str255 url;
        CWebDispatcher::ConstructDeviceURL(devices[i], url);
        EXPECT_EQ(tqtest::P(url), rows[i].href) << rows[i].address;
        std::string cell = "<A HREF=\"" + rows[i].href + "\">" + rows[i].address + "</A>";
        size_t found = page.find(cell, at);
        ASSERT_NE(found, std::string::npos) << cell << "\n" << page;
        std::string row = page.substr(found, page.find("</TR>", found) - found);
        std::string end = "<TD ALIGN=LEFT VALIGN=MIDDLE>" + rows[i].probeName + "</TD><TD ALIGN=CENTER VALIGN=MIDDLE>" +
                          rows[i].port + "</TD>";
        EXPECT_EQ(row.substr(row.size() - std::min(row.size(), end.size())), end) << row;
        at = found;
    }
    CObject::ForgetCObject(&closed);
}

TEST_F(WebPluginsTest, DeviceURLsOfLongMapNamesAreCutAt255) {
    // Map names around the lengths where the URL is escaped straight into
    // place (up to 194 here), where it no longer fits whole (from 219 on)
    // and where it is cut inside an escape.
    struct Case {
        size_t nameLength;
        std::string nameEnd;
    } cases[] = {{193, ""}, {194, ""}, {195, ""}, {218, ""}, {219, ""}, {230, ""}, {214, "&"}, {216, "&"}};
    for (const Case& c : cases) {
        std::string name = std::string(c.nameLength - c.nameEnd.size(), 'm') + c.nameEnd;
        AddMap(name.c_str());
        CRouter* device = Add("10.4.0.9", kPing);
        std::string escaped = name.substr(0, name.size() - c.nameEnd.size()) + (c.nameEnd.empty() ? "" : "%26");
        std::string want = ("/" + escaped + "/device/10.4.0.9%3APing/!device.html").substr(0, 255);
        Str255 url;
        CWebDispatcher::ConstructDeviceURL(device, url);
        EXPECT_EQ(tqtest::P(url), want) << c.nameLength;
    }
}

TEST_F(WebPluginsTest, ListsRequestValuesAndEscaping) {
    ModelDoc* lab = AddMap("Lab");
    lab->SetWebFolderName("T"_p);
    Permit(lab, "bob");
    ModelDoc* hidden = AddMap("(test)");
    Permit(hidden, "bob");
    Permit(hidden, "<svg onload=window.pwned=1>");
    ModelDoc* other = AddMap("Other");
    Permit(other, "carl");
    ModelDoc* evil = AddMap("<img src=x onerror=window.pwned=1>");
    evil->SetWebFolderName("T"_p);
    Permit(evil, "bob");
    Permit(evil, "<svg onload=window.pwned=1>");
    Page("values.html",
         "#template \"none\"\n[${maplist}][${ifadmin:Edit:View}][${ifadmin:none}][${htmlrefreshmetatag}]"
         "[${httpparams}][${httpuserid}][${mapname}][${nosuch}][${include:missing.html}][${imagesuffix}]"
         "[${htmlrefreshmetaoptions}]");
    Start();

    // bob reads Lab only: the hidden map and Other are not listed, and a
    // user page is no admin page.
    std::string bob = Body(Get("/Lab/document/Lab/values.html?REFRESH=1%20Minute", Basic("bob:pw")));
    EXPECT_TRUE(Has(bob, "[<LI><A HREF=\"/Lab/document/_/!index.html\">Lab</A>\r<LI>")) << bob;
    EXPECT_FALSE(Has(bob, "(test)")) << bob;
    EXPECT_FALSE(Has(bob, "Other")) << bob;
    EXPECT_TRUE(Has(bob, "[View][]")) << bob;
    EXPECT_TRUE(Has(bob, "[<META HTTP-EQUIV=\"Refresh\" CONTENT=60>]")) << bob;
    EXPECT_TRUE(Has(bob, "[REFRESH=1%20Minute][bob][Lab][(NOT_FOUND: nosuch)][[Not found: /Lab/document/Lab/missing.html]]"))
        << bob;
    EXPECT_TRUE(Has(bob, "[jpeg]")) << bob;
    EXPECT_TRUE(Has(bob, "[<OPTION>Never<OPTION>5 Seconds<OPTION>10 Seconds<OPTION>30 Seconds<OPTION SELECTED>1 Minute"
                         "<OPTION>2 Minutes<OPTION>5 Minutes<OPTION>10 Minutes<OPTION>30 Minutes<OPTION>1 Hour]"))
        << bob;
    // An administrator sees Edit; a value outside the table gives no
    // refresh and selects Never; the cookie asks for PNG.
    std::string ann =
        Body(Get("/Lab/document/Lab/values.html?REFRESH=7%20Minutes", Basic("ann:pw") + "Cookie: AcceptPNG=TRUE\r\n"));
    EXPECT_TRUE(Has(ann, "[Edit][][]")) << ann;
    EXPECT_TRUE(Has(ann, "[<OPTION SELECTED>Never<OPTION>5 Seconds")) << ann;
    EXPECT_TRUE(Has(ann, "[png]")) << ann;

    // Hostile query, user and map names come back escaped.
    std::string query = "?x=%3Cscript%3E<script>\"q\"";
    std::string hostile = Body(Get("/%3Cimg%20src=x%20onerror=window.pwned=1%3E/document/x/values.html" + query,
                                   Basic("<svg onload=window.pwned=1>:pw")));
    EXPECT_FALSE(Has(hostile, "<img")) << hostile;
    EXPECT_FALSE(Has(hostile, "<svg")) << hostile;
    EXPECT_TRUE(Has(hostile, "][&#60;svg onload=window.pwned=1&#62;][")) << hostile;
    EXPECT_FALSE(Has(hostile, "<script")) << hostile;
    EXPECT_FALSE(Has(hostile, "\"q\"")) << hostile;
    EXPECT_TRUE(Has(hostile, "[&#60;img src=x onerror=window.pwned=1&#62;]")) << hostile;
    EXPECT_TRUE(Has(hostile, "&#60;script&#62;&#34;q&#34;")) << hostile;
}

// The guest index, a public page, lists the maps its client may read: as
// a guest by address (every map for an administrator, those of the map's
// own rules for another user), or by its credentials; nothing for a
// stranger.
TEST_F(WebPluginsTest, TheGuestIndexListsWhatAGuestByAddressMayRead) {
    ModelDoc* lab = AddMap("Lab");
    Permit(lab, "bob");
    AddMap("Other");
    Start();
    auto listed = [&](const std::string& headers) {
        std::string page = Body(Get("/~guest/!index.html", headers));
        return std::string(Has(page, ">Lab</A>") ? "Lab" : "") + (Has(page, ">Other</A>") ? " Other" : "");
    };
    EXPECT_EQ(listed(""), "");
    EXPECT_EQ(listed(Basic("bob:pw")), "Lab");
    W().Users()->SetUserGuestList("bob"_p, "127.0.0.1"_p);
    EXPECT_EQ(listed(""), "Lab");
    W().Users()->SetUserGuestList("bob"_p, ""_p);
    W().Users()->SetUserGuestList("ann"_p, "127.0.0.1"_p);
    EXPECT_EQ(listed(""), "Lab Other");
}

// The credentials of a request are looked at once, whatever its page, and
// that look is counted: a wrong password sent to a public page, a picture,
// the guest index or a map's page is a failed log-in like one sent to an
// administration page, and the guest index lists only what the counted
// look allows. Once the address waits, the guest index with credentials,
// the right ones included, is answered only when the wait is over. The
// guest index used to try the password for every map, uncounted.
TEST_F(WebPluginsTest, EveryPageCountsTheCredentialsItIsSentAndTheGuestIndexUsesThatLook) {
    ModelDoc* lab = AddMap("Lab");
    lab->SetWebFolderName("T"_p);
    Permit(lab, "bob");
    AddMap("Other");
    Page("page.html", "#template \"none\"\nthe map's page");
    tqtest::LoginFailuresMade record;
    const UInt32 loopback = 0x7F000001;
    Start();
    for (const char* path : {"/~guest/!index.html", "/~guest/index.html", "/~image/!status_okay.gif",
                             "/Lab/document/Lab/page.html", "/Other/document/Other/page.html", "/~admin/test.html", "/"}) {
        SCOPED_TRACE(path);
        std::string reply = Get(path, Basic("bob:wrong"));
        EXPECT_TRUE(Has(reply, "HTTP/1.1 ")) << reply;
        EXPECT_EQ(gLoginFailures->GetFailures(loopback), 1);
        CLoginFailures::DisposeGlobal();
        CLoginFailures::MakeGlobal();
    }

    auto listed = [&](const std::string& reply) {
        std::string page = Body(reply);
        return std::string(Has(page, ">Lab</A>") ? "Lab" : "") + (Has(page, ">Other</A>") ? " Other" : "");
    };
    // An empty password is never right: nothing to look at, nothing counted.
    EXPECT_EQ(listed(Get("/~guest/!index.html", Basic("bob:"))), "");
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 0);
    EXPECT_EQ(listed(Get("/~guest/!index.html", Basic("bob:a"))), "");
    EXPECT_EQ(listed(Get("/~guest/!index.html", Basic("bob:b"))), "");
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 2);
    EXPECT_EQ(listed(Get("/~guest/!index.html", Basic("bob:pw"))), "Lab");
    // A right password forgets no failure; it passes bob from the address.
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 2);
    EXPECT_TRUE(gLoginFailures->IsTrusted(loopback, "bob"_p));

    // The third failure makes the address wait.
    Get("/~guest/!index.html", Basic("bob:c"));
    const UInt32 wait = CLoginFailures::DelayAfter(3);
    ASSERT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), wait);
    const int fd = Send("/~guest/!index.html", Basic("bob:pw"));
    EXPECT_EQ(Collect(fd, std::chrono::milliseconds(300)), "");
    // A request without credentials has nothing to wait for.
    EXPECT_TRUE(Has(Get("/~guest/!index.html"), "HTTP/1.1 200 OK"));
    itsTicks.Set(XTickCount() - itsTicks.At(0) + wait);
    const std::string late = Collect(fd, std::chrono::seconds(20));
    close(fd);
    EXPECT_EQ(listed(late), "Lab") << late;
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 3);
}

TEST_F(WebPluginsTest, IncludesKeepTheConnectionsLevelAndStopAtDepthEight) {
    ModelDoc* lab = AddMap("Lab");
    lab->SetWebFolderName("T"_p);
    Permit(lab, "bob");
    Permit(lab, "ann");
    Page("self.html", "#template \"none\"\n<${include:self.html}");
    Page("inc.html", "#template \"none\"\n${include:/~admin/test.html}[${httpuserid}][${ifadmin:E:V}]");
    Start();

    std::string self = Body(Get("/Lab/document/Lab/self.html", Basic("bob:pw")));
    EXPECT_EQ(self, std::string(9, '<') + "[Not found: /Lab/document/Lab/self.html]");
    // A user's page cannot pull in an administration page, and the user
    // keeps the page's own level after the attempt.
    std::string bob = Get("/Lab/document/Lab/inc.html", Basic("bob:pw"));
    EXPECT_TRUE(Has(bob, "HTTP/1.1 200 OK\r\n")) << bob;
    EXPECT_EQ(Body(bob), "[Not found: /~admin/test.html][bob][V]");
    EXPECT_TRUE(webtest::WebWorld::Logged("http|HTTP   - 127.0.0.1 (bob) User Read-only -- GET /Lab/document/Lab/inc.html"));
    std::string ann = Body(Get("/Lab/document/Lab/inc.html", Basic("ann:pw")));
    EXPECT_TRUE(Has(ann, "<H1>Test Page</H1>")) << ann;
    EXPECT_TRUE(Has(ann, "[ann][E]")) << ann;
}


TEST_F(WebPluginsTest, ChartPicturesAndPagingThroughTime) {
    ModelDoc* doc = AddMap("Lab");
    doc->SetWebFolderName("T"_p);
    Permit(doc, "bob");
    CStripChartWindow* chart = doc->AddChart("Lab RTT");
    CStripChartFrame* frame = chart->GetChart();
    frame->GetChart()->SetSecondsBetweenHorizTicks(600);  // 10 s a pixel
    tqtest::TempDir dir;
    const XFile file(dir.File("rtt").c_str());
    auto* set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("RTT "), &file);
    const UInt32 start = 1700000000, end = start + 86400;
    for (UInt32 t = start; t <= end; t += 600) set->AddDataPoint(XDateTime(t), SInt32(t % 97));
    frame->AddDataSet(set);
    Page("pager.html", "#template \"none\"\n[${httpparams_prevchart}][${httpparams_nextchart}]"
                       "[${httpparams_startchart}][${httpparams_endchart}]");
    Start();

    std::string reply = Get("/Lab/chart/Lab%20RTT/*chart.png?width=400&showtitle=false", Basic("bob:pw"));
    EXPECT_TRUE(Has(reply, "Content-type: image/")) << reply.substr(0, 300);
    std::string body = Body(reply);
    tqtest::PngIndexed png = tqtest::ReadIndexedPng(std::vector<unsigned char>(body.begin(), body.end()));
    ASSERT_TRUE(png.ok) << png.error;
    SInt32 grow = 0;
    for (CView* view : frame->GetSubviews()) grow += dynamic_cast<CPane*>(view)->GetHEncl();
    EXPECT_EQ(png.width, unsigned(400 + grow));
    // The JPEG name, which pages give browsers that do not ask for PNG:
    // the same picture as JPEG; PICT is not made (not found).
    std::string jpeg = Get("/Lab/chart/Lab%20RTT/*chart.jpeg?width=400&showtitle=false", Basic("bob:pw"));
    EXPECT_TRUE(Has(jpeg, " 200 ")) << jpeg.substr(0, 300);
    EXPECT_TRUE(Has(jpeg, "Content-type: image/jpeg\r\n")) << jpeg.substr(0, 300);
    SInt32 jpegWidth = 0, jpegHeight = 0;
    const std::string jpegBody = Body(jpeg);
    ASSERT_TRUE(tqgd::GetPngOrJpegSize(jpegBody.data(), SInt32(jpegBody.size()), &jpegWidth, &jpegHeight));
    const std::string again = Body(Get("/Lab/chart/Lab%20RTT/*chart.png?width=400&showtitle=false", Basic("bob:pw")));
    tqtest::PngIndexed pngAgain = tqtest::ReadIndexedPng(std::vector<unsigned char>(again.begin(), again.end()));
    ASSERT_TRUE(pngAgain.ok) << pngAgain.error;
    EXPECT_EQ(jpegWidth, SInt32(pngAgain.width));
    EXPECT_EQ(jpegHeight, SInt32(pngAgain.height)) << png.height;
    EXPECT_TRUE(Has(Get("/Lab/chart/Lab%20RTT/p*chart.pict", Basic("bob:pw")), " 404 "));

    // A page of w = 400 - axis - 5 pixels spans s seconds: one page back
    // from the end, and never before the first page; forward; both ends.
    const UInt32 s = UInt32(400 - frame->GetAxisWidth() - 5) * 10;
    auto pager = [&](const std::string& query) {
        return Body(Get("/Lab/chart/Lab%20RTT/pager.html?" + query, Basic("bob:pw")));
    };
    auto q = [](UInt32 t) { return "width=400&#38;endtime=" + std::to_string(t); };
    EXPECT_EQ(pager("width=400&endtime=" + std::to_string(end)),
              "[" + q(end - s) + "][" + q(end + s) + "][" + q(start + s) + "][" + q(end) + "]");
    EXPECT_EQ(pager("width=400&endtime=" + std::to_string(start + s + 5)),
              "[" + q(start + s) + "][" + q(start + 2 * s + 5) + "][" + q(start + s) + "][" + q(end) + "]");
    // No chart of that name: nothing is written.
    EXPECT_EQ(Body(Get("/Lab/chart/Nothing/pager.html?width=400", Basic("bob:pw"))).find("endtime"), std::string::npos);
    set->Dispose();
    EXPECT_EQ(frame->GetDataSetCount(), 0);
}

TEST(CWebPlugins, RulesOfTitlesRefreshAndChartPaging) {
    struct Hidden {
        const char* name;
        bool hidden;
    } titles[] = {{"", true}, {"  ", true}, {"(test)", true}, {" (x) ", true}, {"(open", false}, {"a (b)", false}};
    for (const Hidden& t : titles) EXPECT_EQ(CWebPlugins::IsTitleHidden(std::string(t.name)), t.hidden) << t.name;
    EXPECT_EQ(CWebPlugins::LookupRefreshInterval("1 hour"_p), 3600);
    EXPECT_EQ(CWebPlugins::LookupRefreshInterval("1 Minute"_p), 60);
    EXPECT_EQ(CWebPlugins::LookupRefreshInterval("7 Minutes"_p), 0);
    EXPECT_EQ(CWebPlugins::ReplaceEndTime("width=400&endtime=100", 100, 50), "width=400&endtime=50");
    EXPECT_EQ(CWebPlugins::ReplaceEndTime("EndTime=100&x=1", 100, 150), "endtime=150&x=1");
    EXPECT_EQ(CWebPlugins::ReplaceEndTime("", 0, 7), "endtime=7");
    EXPECT_EQ(CWebPlugins::ReplaceEndTime("width=4", 9, 7), "width=4&endtime=7");
}

}  // namespace
