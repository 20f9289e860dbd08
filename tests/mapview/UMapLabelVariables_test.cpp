// Device and network labels filled from their objects' texts: each
// variable, the lists' line breaks, the name a label gives its object, the
// changes that refill a label, and interior shapes sized from the filled
// label when a map is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CEdge.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "SKNodeAddr.h"
#include "UMapChangeCodes.h"
#include "UMapLabelVariables.h"
#include "UString.h"
#include "XMemory.h"
#include "support/MapDocFixture.h"

using namespace tqtest;

namespace {

// Every change the graph broadcasts.
class GraphRecorder : public CCollaborator {
public:
    void IGraphRecorder() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override { itsCodes.push_back({reason, info}); }
    SInt32 Count(SInt32 code) const {
        SInt32 n = 0;
        for (auto& c : itsCodes) n += c.first == code;
        return n;
    }
    std::vector<std::pair<SInt32, void*>> itsCodes;

protected:
    ~GraphRecorder() override = default;
};

class MapLabelTest : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        itsDoc = NewDoc();
    }
    CRouter* AddDevice(const char* address, SInt32 probe = 3) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address).data(), &error);
        return itsDoc->itsInternet->AddRouter(RProbeTypeID(probe), addr, nullptr, 0);
    }
    CNetwork* AddNetwork(CNetworkID::NetIDType type, UInt32 low, UInt32 high, UInt32 mask) {
        CNetworkList* list = itsDoc->itsInternet->GetNetworkList();
        CNetwork* net = New<CNetwork>([list](CNetwork* n) { n->INetwork(list); });
        AddID(net, type, low, high, mask);
        return net;
    }
    static void AddID(CNetwork* net, CNetworkID::NetIDType type, UInt32 low, UInt32 high, UInt32 mask) {
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, type, low, high, mask);
        net->AddID(id);
        id->Dispose();
    }
    CLink* AddLink(CRouter* device, CNetwork* net, SInt32 ifIndex) {
        return New<CLink>([device, net, ifIndex](CLink* l) { l->ILink(device, net, ifIndex); });
    }
    static std::string Label(CVertexPane* v) { return v->GetVertexLabel()->GetText(); }
    static std::string Fill(CVertexPane* v, const char* format) {
        v->SetLabelFormatString(MakeP(format).data());
        return Label(v);
    }

    MapDoc* itsDoc = nullptr;
};

}  // namespace

TEST_F(MapLabelTest, DeviceVariablesFillFromTheDevice) {
    CRouter* d = AddDevice("10.1.2.3");
    d->SetDNSNBPName("gw.example.net"_p);
    d->SetSysText(CRouter::kSysName, "core-sw"_p);
    d->SetSysText(CRouter::kSysLocation, "hall B"_p);
    d->SetSysText(CRouter::kSysDescr, "Switch OS 4"_p);
    d->SetSysText(CRouter::kSysContact, "noc@example.net"_p);
    Handle comment = XNewHandle("line one\rline two", 17);
    d->SetUserComment(comment);
    XDisposeHandle(comment);
    d->SetTCPProbeInfo(8080, d->GetProbeTypeID(), nullptr);
    CVertexPane* v = itsDoc->itsGraph->RestoreRouter(d);
    struct Case {
        const char* format;
        const char* label;
    } cases[] = {
        {"${NICKNAME}", "gw.example.net"},
        {"${SHORTNICKNAME}", "gw"},
        {"${PERSISTNAME}", "gw.example.net"},
        {"${SHORTNAME}", "gw"},
        {"${SYSNAME}/${SYSLOCATION}/${SYSDESCR}/${SYSCONTACT}", "core-sw/hall B/Switch OS 4/noc@example.net"},
        {"${ADDRESS}", "10.1.2.3"},
        {"${PROBETYPE}", "Ping"},
        {"${COMMENT}", "line one\rline two"},
        {"${TCPPORT}", "8080"},
        // Names in any case; an unknown one is named in the label.
        {"${address} ${TcpPort}", "10.1.2.3 8080"},
        {"${NOSUCH}", "(NOT_FOUND: NOSUCH)"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fill(v, c.format), c.label) << c.format;
    // Without a DNS name the smart name is the SNMP name; without a comment
    // or port the variables are empty and 0.
    d->SetDNSNBPName(""_p);
    d->SetUserComment(nullptr);
    d->SetTCPProbeInfo(0, d->GetProbeTypeID(), nullptr);
    EXPECT_EQ(Fill(v, "${NICKNAME}|${PERSISTNAME}|${COMMENT}|${TCPPORT}"), "core-sw|||0");

    unsigned char names[256];
    UMapLabelVariables::GetDeviceLabelVariables(names);
    EXPECT_EQ(P(names),
              "NICKNAME,SHORTNICKNAME,PERSISTNAME,SYSNAME,SYSLOCATION,SYSDESCR,SYSCONTACT,SHORTNAME,ADDRESS,PROBETYPE,"
              "COMMENT,TCPPORT,");
}

TEST_F(MapLabelTest, NetworkVariablesListOneItemALine) {
    CNetwork* net = AddNetwork(CNetworkID::kNetIDIP, 0x0A01FE00, 0, 0xFFFFFF00);
    AddID(net, CNetworkID::kNetIDIP, 0xC0A80700, 0, 0xFFFFFF00);
    AddID(net, CNetworkID::kNetIDAppleTalk, 5u << 16, 10u << 16, 0xFFFF0000);
    CRouter* a = AddDevice("10.1.254.1");
    a->SetUserDefinedName("alpha"_p);
    CRouter* b = AddDevice("10.1.254.2");
    b->SetUserDefinedName("beta"_p);
    CLink* l1 = AddLink(a, net, 3);
    l1->SetIfDescr("Gigabit 3"_p);
    l1->SetIfName("ge-0/3"_p);
    SKNodeAddr addr;
    SInt16 error = 0;
    addr->SpecifyAddress("10.1.254.1"_p, &error);
    l1->AddLinkAddress(addr, 0xFFFFFF00);
    addr->SpecifyAddress("192.168.7.1"_p, &error);
    l1->AddLinkAddress(addr, 0xFFFFFF00);
    CLink* l2 = AddLink(b, net, 7);
    l2->SetIfAlias("uplink"_p);
    CVertexPane* v = itsDoc->itsGraph->RestoreNetwork(net);
    struct Case {
        const char* format;
        const char* label;
    } cases[] = {
        {"${NETID}", "10.1.254.0/24\r192.168.7.0/24\r5 - 10"},
        {"${IPNETID}", "10.1.254.0/24\r192.168.7.0/24"},
        {"${ATNETID}", "5 - 10"},
        {"${IP3RDOCTET}", "254\r7"},
        // Broken after each item but the last link's.
        {"${PORTID}", "alpha: 3\rbeta: 7"},
        {"${PORTNUM}", "3\r7"},
        // Broken after every item; links with an empty text are skipped.
        {"${PORTNAME}", "Gigabit 3\r"},
        {"${IFNAME}", "ge-0/3\r"},
        {"${IFALIAS}", "uplink\r"},
        {"${PORTADDR}", "10.1.254.1\r192.168.7.1\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fill(v, c.format), c.label) << c.format;
    // A fake link last: listed by PORTID as "NA", skipped by PORTNUM, whose
    // last item then keeps its line break.
    CRouter* c = AddDevice("10.1.254.3");
    c->SetUserDefinedName("gamma"_p);
    AddLink(c, net, 0);
    EXPECT_EQ(Fill(v, "${PORTID}"), "alpha: 3\rbeta: 7\rgamma: NA");
    EXPECT_EQ(Fill(v, "${PORTNUM}"), "3\r7\r");

    unsigned char names[256];
    UMapLabelVariables::GetNetworkLabelVariables(names);
    EXPECT_EQ(P(names), "NETID,IPNETID,ATNETID,PORTID,PORTNUM,PORTNAME,PORTADDR,IFNAME,IFALIAS,IP3RDOCTET,");
}

// The label's first line with more than white space names the object; a
// label that does not change names nothing and announces nothing.
TEST_F(MapLabelTest, ANewLabelNamesItsObjectAndIsAnnounced) {
    CRouter* d = AddDevice("10.0.0.9");
    CVertexPane* v = itsDoc->itsGraph->RestoreRouter(d);
    GraphRecorder* rec = New<GraphRecorder>(&GraphRecorder::IGraphRecorder);
    rec->DependUpon(itsDoc->itsGraph);
    const SInt32 kLabel = SInt32(UMapChangeCodes::kVertexLabelChanged);
    struct Case {
        const char* format;
        const char* name;
    } cases[] = {
        {"Core Router\r${ADDRESS}", "Core Router"},
        {"\r  \t\r${ADDRESS}\rsecond", "10.0.0.9"},
        // Nothing but white space: the last line.
        {"\r \r  ", "  "},
        {" \r", " "},
    };
    SInt32 announced = 0;
    for (const Case& c : cases) {
        Fill(v, c.format);
        Str255 name;
        d->GetUserDefinedName(name);
        EXPECT_EQ(P(name), c.name) << c.format;
        EXPECT_EQ(rec->Count(kLabel), ++announced) << c.format;
    }
    // The same text again: the name set by hand stays, nothing is sent.
    d->SetUserDefinedName("by hand"_p);
    Fill(v, " \r");
    Str255 name;
    d->GetUserDefinedName(name);
    EXPECT_EQ(P(name), "by hand");
    EXPECT_EQ(rec->Count(kLabel), announced);
    // Other vertices keep their label; their format is only stored.
    CVertexPane* plain = itsDoc->itsGraph->AddGenericVertex();
    EXPECT_EQ(Fill(plain, "${ADDRESS}"), "");
    unsigned char format[256];
    plain->GetLabelFormatString(format);
    EXPECT_EQ(P(format), "${ADDRESS}");
    rec->Dispose();
}

// What the device and network tell their vertices refills the labels; a
// device replaced by one of another probe kind keeps the vertex.
TEST_F(MapLabelTest, ObjectChangesRefillTheLabel) {
    CRouter* d = AddDevice("10.0.0.5");
    CVertexPane* v = itsDoc->itsGraph->RestoreRouter(d);
    v->SetShape(CVertexPane::kShapeRect);
    Fill(v, "${PERSISTNAME}");
    EXPECT_EQ(Label(v), "");
    d->SetDNSNBPName("abc"_p);
    EXPECT_EQ(Label(v), "abc");
    // "abc" in the daemon's 6-pixel font: 19 + 14 by 15 + 4.
    EXPECT_EQ(v->GetLowerRight().h - v->GetUpperLeft().h, 33);
    EXPECT_EQ(v->GetLowerRight().v - v->GetUpperLeft().v, 19);
    d->SetSysText(CRouter::kSysName, "sw1"_p);
    Fill(v, "${SYSNAME}");
    d->SetSysText(CRouter::kSysName, "sw2"_p);
    d->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(Label(v), "sw2");

    CRouter* replaced = itsDoc->itsInternet->CopyRouter(RProbeTypeID(4), d);
    ASSERT_NE(replaced, nullptr);
    ASSERT_NE(replaced, d);
    EXPECT_EQ(v->GetRouter(), replaced);
    replaced->SetSysText(CRouter::kSysName, "sw3"_p);
    replaced->BroadcastChange(CRouter::kRouterUpdate, nullptr);
    EXPECT_EQ(Label(v), "sw3");

    CNetwork* net = AddNetwork(CNetworkID::kNetIDIP, 0x0A000000, 0, 0xFFFFFF00);
    CVertexPane* nv = itsDoc->itsGraph->RestoreNetwork(net);
    Fill(nv, "${NETID}");
    EXPECT_EQ(Label(nv), "10.0.0.0/24");
    AddID(net, CNetworkID::kNetIDIP, 0x0A000100, 0, 0xFFFFFF00);
    EXPECT_EQ(Label(nv), "10.0.0.0/24\r10.0.1.0/24");
    Fill(nv, "${PORTNUM}");
    CLink* link = AddLink(replaced, net, 4);
    EXPECT_EQ(Label(nv), "4");
    link->Dispose();
    EXPECT_EQ(Label(nv), "");
}

// Every reply updates the device; its label is filled again only when one
// of the texts it shows changed, even quietly (no broadcast of its own).
TEST_F(MapLabelTest, RepliesRefillTheLabelOnlyWhenWhatItShowsChanged) {
    CRouter* d = AddDevice("10.0.0.7");
    CVertexPane* v = itsDoc->itsGraph->RestoreRouter(d);
    Fill(v, "${NICKNAME}/${SYSLOCATION}/${COMMENT}/${TCPPORT}");
    ASSERT_EQ(Label(v), "10.0.0.7///0");
    UInt32 built = CVertexPane::GetLabelBuildCount();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(d->Receive(nullptr));
    EXPECT_EQ(CVertexPane::GetLabelBuildCount(), built);

    Handle note = XNewHandle("spare", 5);
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* label;
    } cases[] = {
        {"location", [&] { d->SetSysText(CRouter::kSysLocation, "hall C"_p); }, "10.0.0.7/hall C//0"},
        {"system name, in the smart name", [&] { d->SetSysText(CRouter::kSysName, "sw9"_p); }, "sw9/hall C//0"},
        {"comment", [&] { d->SetUserComment(note); }, "sw9/hall C/spare/0"},
        {"port", [&] { d->SetTCPProbeInfo(8080, d->GetProbeTypeID(), nullptr); }, "sw9/hall C/spare/8080"},
        {"a text this format does not show: one fill all the same", [&] { d->SetSysText(CRouter::kSysDescr, "Switch OS 5"_p); },
         "sw9/hall C/spare/8080"},
    };
    for (const Case& c : cases) {
        c.change();
        built = CVertexPane::GetLabelBuildCount();
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(d->Receive(nullptr));
        EXPECT_EQ(CVertexPane::GetLabelBuildCount() - built, 1u) << c.what;
        EXPECT_EQ(Label(v), c.label) << c.what;
    }
    XDisposeHandle(note);

    // A label set by hand is filled again by the next reply.
    v->SetLabelHandle("by hand", 7);
    d->Receive(nullptr);
    EXPECT_EQ(Label(v), "sw9/hall C/spare/8080");
}

// Reading a map fills every label and sizes the shapes that hold it from
// the label, whatever size the file stored.
TEST_F(MapLabelTest, AReadMapSizesInteriorShapesFromTheFilledLabel) {
    CRouter* d = AddDevice("10.0.0.7");
    CNetwork* net = AddNetwork(CNetworkID::kNetIDIP, 0x0A000000, 0, 0xFFFFFF00);
    AddLink(d, net, 2);
    CInternetPane* view = itsDoc->itsGraph;
    CVertexPane* dv = view->RestoreRouter(d);
    CVertexPane* nv = view->RestoreNetwork(net);
    VertexInfo info;
    dv->GetVertexInfo(&info);
    UString::CopyCStringToP("abc\r${ADDRESS}", info.labelFormat, 255);
    dv->SetVertexInfo(&info);
    nv->GetVertexInfo(&info);
    info.shape = CVertexPane::kShapeCloud;
    UString::CopyCStringToP("${PORTNUM}", info.labelFormat, 255);
    nv->SetVertexInfo(&info);
    // The stored sizes, as another writer may have left them.
    dv->SetSize(200, 200);
    nv->SetSize(5, 5);
    std::string bytes = SaveBytes(itsDoc);

    MapDoc* loaded = nullptr;
    ASSERT_EQ(LoadBytes(bytes, &loaded), 0);
    CVertexPane* ld = loaded->itsGraph->GetNthVertex(1);
    CVertexPane* ln = loaded->itsGraph->GetNthVertex(2);
    ASSERT_EQ(ld->GetKind(), CVertexPane::kRouterVertex);
    ASSERT_EQ(ln->GetKind(), CVertexPane::kNetworkVertex);
    EXPECT_EQ(Label(ld), "abc\r10.0.0.7");
    EXPECT_EQ(Label(ln), "2");
    Str255 name;
    ld->GetRouter()->GetUserDefinedName(name);
    EXPECT_EQ(P(name), "abc");
    // Two lines of the 16-pixel font less its leading, 8 characters wide:
    // 49 + 14 by 31 + 4; the cloud of one
    // character: W = 7 + 14, H = 15 + 4, W + H by H + 5W/16.
    auto size = [](CVertexPane* v) {
        return std::to_string(v->GetLowerRight().h - v->GetUpperLeft().h) + "x" +
               std::to_string(v->GetLowerRight().v - v->GetUpperLeft().v);
    };
    EXPECT_EQ(size(ld), "63x35");
    EXPECT_EQ(size(ln), "40x25");
}

// Maps written by earlier map tools store "^A" for a device's and "^N" for
// a network's label. Reading one turns that form into the object's name,
// so the label shows the name and the object keeps it; any other format,
// the other kind's form included, is read as it was stored.
TEST_F(MapLabelTest, AStoredPlaceholderFormatOfEarlierToolsKeepsTheNames) {
    struct Case {
        const char *deviceName, *deviceFormat, *networkFormat;
        // After reading: the formats, the labels and the objects' names.
        const char *deviceFormatRead, *networkFormatRead;
        const char *deviceLabel, *networkLabel;
        const char *deviceNameRead, *networkNameRead;
    };
    const Case cases[] = {
        {"alpha", "^A", "^N", "alpha", "lan", "alpha", "lan", "alpha", "lan"},
        {"alpha", "core\r${ADDRESS}", "lan ^N", "core\r${ADDRESS}", "lan ^N", "core\r10.0.0.7", "lan ^N", "core",
         "lan ^N"},
        {"alpha", "^N", "^A", "^N", "^A", "^N", "^A", "^N", "^A"},
        {"alpha", "^A\r${ADDRESS}", "^N ", "^A\r${ADDRESS}", "^N ", "^A\r10.0.0.7", "^N ", "^A", "^N "},
        // A device without a name of its own keeps having none.
        {"", "^A", "^N", "", "lan", "", "lan", "", "lan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deviceFormat) + " / " + c.networkFormat);
        itsDoc = NewDoc();
        CRouter* d = AddDevice("10.0.0.7");
        CNetwork* net = AddNetwork(CNetworkID::kNetIDIP, 0x0A000000, 0, 0xFFFFFF00);
        CVertexPane* dv = itsDoc->itsGraph->RestoreRouter(d);
        CVertexPane* nv = itsDoc->itsGraph->RestoreNetwork(net);
        VertexInfo info;
        for (auto [v, format] : {std::pair{dv, c.deviceFormat}, std::pair{nv, c.networkFormat}}) {
            v->GetVertexInfo(&info);
            UString::CopyCStringToP(format, info.labelFormat, 255);
            v->SetVertexInfo(&info);
        }
        // The names as those tools set them, beside the stored formats.
        d->SetUserDefinedName(MakeP(c.deviceName).data());
        net->SetUserDefinedName("lan"_p);
        std::string bytes = SaveBytes(itsDoc);

        MapDoc* loaded = nullptr;
        ASSERT_EQ(LoadBytes(bytes, &loaded), 0);
        CVertexPane* ld = loaded->itsGraph->GetNthVertex(1);
        CVertexPane* ln = loaded->itsGraph->GetNthVertex(2);
        Str255 text;
        ld->GetRouter()->GetUserDefinedName(text);
        EXPECT_EQ(P(text), c.deviceNameRead);
        ln->GetNetwork()->GetUserDefinedName(text);
        EXPECT_EQ(P(text), c.networkNameRead);
        EXPECT_EQ(Label(ld), c.deviceLabel);
        EXPECT_EQ(Label(ln), c.networkLabel);
        // The converted format is what the map stores from now on.
        ld->GetLabelFormatString(text);
        EXPECT_EQ(P(text), c.deviceFormatRead);
        ln->GetLabelFormatString(text);
        EXPECT_EQ(P(text), c.networkFormatRead);
    }
}
