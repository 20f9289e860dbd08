// The map XML document: one small map per feature (lock, reference point,
// poll interval, colour table, each vertex kind, status and label position,
// each edge style, ants and mark, sound, escaping of outside texts), the
// fixture map against a Python golden, and the compressed transfer. Every
// document is read by xmllint, validated against the DTD of the test tree
// and must be one line without whitespace between elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CAnimEdge.h"
#include "CDeviceUserList.h"
#include "CEdge.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "SKForgetObject.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/GraphSurfaceFixture.h"
#include "support/PlaceVertex.h"

namespace {

using namespace tqtest;

const std::string kDTD = std::string(TQ_SOURCE_DIR) + "/tests/mapview/data/mapxml.dtd";

// A device whose probe kind fetches a URL the test chooses.
class URLDevice : public MapDevice {
public:
    void GetURL(unsigned char* out) override { UString::CopyPString(MakeP(itsURL).data(), out); }
    std::string itsURL;

protected:
    ~URLDevice() override = default;
};

// Recipients with a delivery method each (4 plays a sound).
class MethodUserList : public FakeUserList {
public:
    SInt16 GetUserMethod(UInt32 id) override { return itsMethods.count(id) ? itsMethods[id] : 0; }
    SInt32 GetUserCount() override { return SInt32(itsMethods.size()); }
    UInt32 GetUserIDAt(SInt32 n) override {
        auto it = itsMethods.begin();
        std::advance(it, n - 1);
        return it->first;
    }
    std::map<UInt32, SInt16> itsMethods;

protected:
    ~MethodUserList() override = default;
};

// Runs a function whenever its provider broadcasts the code.
class OnChange : public CCollaborator {
public:
    void IOnChange() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (reason == itsCode && itsRun) itsRun();
    }
    SInt32 itsCode = 0;
    std::function<void()> itsRun;

protected:
    ~OnChange() override = default;
};

class MapXML : public GraphSurfaceFixture {
protected:
    static constexpr SInt32 kURLProbe = 9;

    void SetUp() override {
        GraphSurfaceFixture::SetUp();
        itsProbes->itsTypes[kURLProbe] = {"URL", "com.quillbay.url", kIPTransport, false, false, true};
        itsProbes->itsKinds[kURLProbe] = []() -> CRouter* { return new URLDevice; };
    }

    static std::string Text(CHandleStream* stream) {
        Handle h = stream->GetStreamHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }
    // The document of a graph; xmllint reads it as the web server sends it
    // and validates it against the DTD, and it is one line.
    std::string Document(CGraphPane* graph, Boolean visibleOnly, Boolean locked, const std::string& title) {
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenOutputStream(nullptr, 1024));
        std::vector<unsigned char> p = MakeP(title);
        graph->SaveXML(stream.Get(), visibleOnly, locked, p.data());
        std::string text = Text(stream.Get());
        Check(text);
        return text;
    }
    std::string Document(Boolean visibleOnly, Boolean locked, const std::string& title) {
        return Document(itsGraph, visibleOnly, locked, title);
    }
    void Check(const std::string& text) {
        const std::string file = itsDir.File("map.xml");
        WriteFileBytes(file, "<?xml version='1.0' encoding='iso-8859-1' ?>" + text);
        RunOracle("xmllint --noout '" + file + "'");
        RunOracle("xmllint --noout --dtdvalid '" + kDTD + "' '" + file + "'");
        // Nothing between elements; line breaks only inside label text.
        std::string outside;
        for (size_t at = 0; at < text.size();) {
            size_t open = text.find("<label ", at);
            size_t close = open == std::string::npos ? open : text.find('>', open);
            size_t end = close == std::string::npos ? close : text.find("</label>", close);
            if (end == std::string::npos) {
                outside += text.substr(at);
                break;
            }
            outside += text.substr(at, close + 1 - at);
            at = end;
        }
        EXPECT_EQ(outside.find_first_of("\r\n\t"), std::string::npos) << text;
        // Text only inside a label (left out above) or the reference.
        for (size_t gt = outside.find('>'); gt != std::string::npos; gt = outside.find('>', gt + 1))
            EXPECT_TRUE(gt + 1 == outside.size() || outside[gt + 1] == '<' ||
                        outside.compare(gt - 10, 10, "<reference") == 0)
                << outside.substr(gt);
    }
    static std::string V(const CVertexPane* v) {
        char id[16];
        snprintf(id, sizeof id, "v%x", unsigned(v->GetObjectID()));
        return id;
    }
    static std::string E(const CEdge* e) {
        char id[16];
        snprintf(id, sizeof id, "e%x", unsigned(e->GetObjectID()));
        return id;
    }
    static std::string Between(const std::string& text, const std::string& from, const std::string& to) {
        size_t a = text.find(from);
        if (a == std::string::npos) return "";
        size_t b = text.find(to, a);
        return b == std::string::npos ? "" : text.substr(a, b + to.size() - a);
    }
    // A map model whose view follows it, so devices and networks get
    // vertices.
    MapDoc* FollowingDoc() {
        MapDoc* doc = NewDoc();
        doc->itsGraph->SetIgnoreChanges(FALSE);
        return doc;
    }
    static CRouter* AddDevice(MapDoc* doc, const char* address, SInt32 probe = kPing) {
        SKNodeAddr addr;
        SInt16 error = 0;
        addr->SpecifyAddress(MakeP(address).data(), &error);
        return doc->itsInternet->AddRouter(RProbeTypeID(probe), addr, nullptr, 0);
    }
    static CVertexPane* DeviceVertex(MapDoc* doc, CRouter* device) {
        CVertexPane* v = doc->itsGraph->LookupRouter(device);
        // Black: the kind and status come right after the identity.
        if (v) v->SetColor(1);
        return v;
    }
    CNetwork* AddNet(MapDoc* doc, UInt32 base) {
        CNetworkID* id = New<CNetworkID>(&CNetworkID::INetworkIDOld, CNetworkID::kNetIDIP, base, 0, 0xFFFFFF00);
        itsIDs.push_back(id);
        return doc->itsInternet->AddNetwork(id);
    }

    TempDir itsDir;
};

// One feature: builds its map on a fresh document and names what the
// document must hold.
struct FeatureRow {
    FeatureRow(std::string n, std::function<std::vector<std::string>(MapDoc*)> b, Boolean l = FALSE,
               std::string t = "")
        : name(std::move(n)), build(std::move(b)), locked(l), title(std::move(t)) {}
    std::string name;
    std::function<std::vector<std::string>(MapDoc*)> build;
    Boolean locked;
    std::string title;
};

}  // namespace

TEST_F(MapXML, WritesEveryShapeLabelAndEdge) {
    CVertexPane* rect = PlaceVertex(itsGraph->AddGenericVertex(), 10, 20, 30, 20);
    const char* text = "R&D <1>\r\x8E";  // Mac Roman é
    rect->SetLabelHandle(text, SInt32(strlen(text)));
    CVertexPane* oval = PlaceVertex(itsGraph->AddGenericVertex(), 100, 20, 40, 20);
    oval->SetShape(-2);
    oval->SetColor(3);
    CVertexPane* wire = PlaceVertex(itsGraph->AddGenericVertex(), 200, 20, 10, 10);
    wire->SetShape(-3);
    wire->SetEndPts(Point{30, 200}, Point{30, 260});
    CVertexPane* icon = PlaceVertex(itsGraph->AddGenericVertex(), 300, 20, 32, 32);
    icon->SetIcon(128, "", "");
    icon->SetLabelVisible(FALSE);
    CVertexPane* hidden = PlaceVertex(itsGraph->AddGenericVertex(), 400, 20, 20, 20);
    hidden->SetShape(-5);
    hidden->Hide();
    CEdge* dimmed = itsGraph->AddEdge(rect, oval);
    dimmed->SetStyle(3);
    dimmed->SetThickness(2);
    CEdge* marked = itsGraph->AddEdge(oval, icon);
    marked->SetStyle(4);
    marked->SetHaloColor(5);
    marked->SetXColor(3);
    itsGraph->SetReferencePoint(rect);

    const std::string all = Document(FALSE, TRUE, "Tom's & Jerry's");
    // One line: the only line feed is the label's own line break.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1);
    EXPECT_EQ(all.find('\r'), std::string::npos);
    char head[400];
    snprintf(head, sizeof head, "<graph id='g%x' elems='7' title='Tom&apos;s &amp; Jerry&apos;s'><lock/><reference>%s,</reference><pollinterval seconds='30'/><colortable><color name='white' r='255' g='255' b='255'/><color name='black' r='0' g='0' b='0'/><color name='red'",
             unsigned(itsGraph->GetUniqueGraphID()), V(rect).c_str());
    EXPECT_EQ(all.rfind(head, 0), 0u) << all;
    EXPECT_NE(all.find("<color name='unknown'"), std::string::npos);
    EXPECT_EQ(Between(all, "<vertex id='" + V(rect) + "'", "</vertex>"),
              "<vertex id='" + V(rect) + "' kind='none'><rect x='25' y='30'/><label pos='right' font='Geneva' size='9' "
                                         "style='plain'>R&amp;D &lt;1&gt;\n\xE9</label></vertex>");
    EXPECT_EQ(Between(all, "<vertex id='" + V(oval) + "'", ">"), "<vertex id='" + V(oval) + "' kind='none' fg='red'>");
    EXPECT_NE(Between(all, "<vertex id='" + V(wire) + "'", "</vertex>").find("<wire sx='200' sy='30' ex='260' ey='30'/>"),
              std::string::npos);
    EXPECT_NE(Between(all, "<vertex id='" + V(icon) + "'", "</vertex>").find("iconid='0.png'/><label"), std::string::npos);
    EXPECT_NE(Between(all, "<vertex id='" + V(icon) + "'", "</vertex>").find("visible='false'>"), std::string::npos);
    EXPECT_EQ(Between(all, "<vertex id='" + V(hidden) + "'", ">"),
              "<vertex id='" + V(hidden) + "' kind='none' visible='false'>");
    char edges[600];
    snprintf(edges, sizeof edges,
             "<edge id='e%x' start='%s' end='%s'><line width='2' style='solid' dimmed='true'/></edge>"
             "<edge id='e%x' start='%s' end='%s'><line width='1' style='sparse' halo='yellow'/>"
             "<mark type='x' color='red'/></edge></graph>",
             unsigned(dimmed->GetObjectID()), V(rect).c_str(), V(oval).c_str(), unsigned(marked->GetObjectID()),
             V(oval).c_str(), V(icon).c_str());
    EXPECT_EQ(all.substr(all.find("<edge ")), edges);
    // Visible objects only: the hidden vertex goes, elems still counts it.
    const std::string visible = Document(TRUE, FALSE, "");
    EXPECT_EQ(visible.find("<vertex id='" + V(hidden) + "'"), std::string::npos);
    EXPECT_NE(visible.find("elems='7' title=''><reference>"), std::string::npos);
}

// One document per feature; each must hold every fragment its row names.
TEST_F(MapXML, EachFeatureIsWrittenAsItsRowSays) {
    auto generic = [](MapDoc* doc) { return doc->itsGraph->AddGenericVertex(); };
    std::vector<FeatureRow> rows = {
        {"lock", [](MapDoc*) { return std::vector<std::string>{"title=''><lock/><pollinterval"}; }, TRUE},
        {"reference point with its trailing comma",
         [&](MapDoc* doc) {
             CVertexPane* v = generic(doc);
             doc->itsGraph->SetReferencePoint(v);
             return std::vector<std::string>{"title=''><reference>" + V(v) + ",</reference><pollinterval"};
         }},
        {"poll interval while polling",
         [](MapDoc* doc) {
             doc->itsInternet->SetPollingInterval(90);
             return std::vector<std::string>{"<pollinterval seconds='90'/><colortable>"};
         }},
        {"poll interval 0 when polling is off",
         [](MapDoc* doc) {
             doc->itsInternet->SetPollingInterval(90);
             doc->itsInternet->SetPollingEnabled(FALSE);
             return std::vector<std::string>{"<pollinterval seconds='0'/><colortable>"};
         }},
        {"colour table: high bytes, no entry for colour 2",
         [](MapDoc* doc) {
             doc->itsGraph->SetUsingColorDefinitions(TRUE);
             // Index 0 of the stored entries is colour 15, the background.
             doc->itsGraph->SetColor(0, RGBColor{0x12FF, 0xAB00, 0x00FF});
             return std::vector<std::string>{"<color name='background' r='18' g='171' b='0'/>",
                                             "<color name='black' r='0' g='0' b='0'/><color name='red' r="};
         }},
        {"plain vertex: kind none, colour name, rectangle at its centre",
         [&](MapDoc* doc) {
             CVertexPane* v = PlaceVertex(generic(doc), 10, 20, 30, 20);
             v->SetColor(7);
             return std::vector<std::string>{"<vertex id='" + V(v) + "' kind='none' fg='blue'><rect x='25' y='30'/>"};
         }},
        {"black vertex has no fg; oval, cloud and text shapes",
         [&](MapDoc* doc) {
             std::vector<std::string> want;
             const std::pair<SInt16, const char*> shapes[] = {{-2, "oval"}, {-5, "cloud"}, {-6, "text"}};
             for (auto [shape, name] : shapes) {
                 CVertexPane* v = generic(doc);
                 v->SetShape(shape);
                 v->SetColor(1);
                 Point c = v->GetCenter();
                 want.push_back("<vertex id='" + V(v) + "' kind='none'><" + name + " x='" + std::to_string(c.h) +
                                "' y='" + std::to_string(c.v) + "'/>");
             }
             return want;
         }},
        {"background vertex counts as visible even when hidden",
         [&](MapDoc* doc) {
             CVertexPane* v = doc->itsGraph->AddBackgroundVertex();
             v->SetColor(1);
             v->Hide();
             return std::vector<std::string>{"<vertex id='" + V(v) + "' kind='background'><"};
         }},
        {"hidden, dimmed vertex with a hidden label",
         [&](MapDoc* doc) {
             CVertexPane* v = generic(doc);
             v->SetColor(1);
             v->SetDimmed(TRUE);
             v->SetLabelVisible(FALSE);
             v->Hide();
             return std::vector<std::string>{"<vertex id='" + V(v) + "' kind='none' visible='false' shadow='true'>",
                                             "style='plain' visible='false'></label></vertex>"};
         }},
        {"network vertex while discovering",
         [&](MapDoc* doc) {
             CNetwork* net = AddNet(doc, 0x0A000000);
             CVertexPane* v = doc->itsGraph->LookupNetwork(net);
             v->SetColor(1);
             net->StartAdjacentDiscovery(RNetidDiscFlags(1));
             return std::vector<std::string>{"<vertex id='" + V(v) + "' kind='network' status='discover'>"};
         }},
        {"label styles keep bold and italic only",
         [&](MapDoc* doc) {
             std::vector<std::string> want;
             const std::pair<SInt16, const char*> styles[] = {
                 {0, "plain"}, {1, "bold"}, {2, "italic"}, {3, "bolditalic"}, {4 | 1, "bold"}};
             for (auto [style, name] : styles) {
                 CVertexPane* v = generic(doc);
                 v->SetLabelParams(0, SInt16(10 + style), style);
                 want.push_back(" size='" + std::to_string(10 + style) + "' style='" + name + "'></label>");
             }
             return want;
         }},
        {"edge: ends, width and halo; hidden and dimmed",
         [&](MapDoc* doc) {
             CVertexPane* a = generic(doc);
             CVertexPane* b = generic(doc);
             CEdge* e = doc->itsGraph->AddEdge(a, b);
             e->SetThickness(3);
             e->SetHaloColor(5);
             e->SetDimmed(TRUE);
             e->Hide();
             return std::vector<std::string>{"<edge id='" + E(e) + "' start='" + V(a) + "' end='" + V(b) +
                                             "' shadow='true' visible='false'><line width='3' style='solid' "
                                             "halo='yellow'/></edge></graph>"};
         }},
        {"ants on both sides and at the start; block mark",
         [&](MapDoc* doc) {
             CEdge* e = doc->itsGraph->AddEdge(generic(doc), generic(doc));
             auto* anim = dynamic_cast<CAnimEdge*>(e);
             EXPECT_NE(anim, nullptr);
             if (anim) {
                 anim->AnimateLeft(1);
                 anim->AnimateRight(3);
                 anim->AnimateEnd0(1);
             }
             e->SetXColor(3);
             return std::vector<std::string>{
                 "<line width='1' style='solid'/><ants left='less' right='long' start='less'/>"
                 "<mark type='x' color='red'/></edge>"};
         }},
        {"ants at the end alone",
         [&](MapDoc* doc) {
             CEdge* e = doc->itsGraph->AddEdge(generic(doc), generic(doc));
             if (auto* anim = dynamic_cast<CAnimEdge*>(e)) anim->AnimateRight(2), anim->AnimateEnd1(1);
             return std::vector<std::string>{"<ants right='more' end='less'/></edge>"};
         }},
        {"title escaped, control bytes dropped",
         [](MapDoc*) { return std::vector<std::string>{"title='Tom&apos;s &amp; &lt;Jerry&gt;&#x20ac;'>"}; }, FALSE,
         "Tom\x01's & <Jerry\x1F>\xDB"},
    };
    // Each line style by its code.
    const char* const styleNames[] = {"solid", "dotted", "dashed", "solid' dimmed='true", "sparse", ""};
    for (SInt16 style = 0; style <= 5; ++style)
        rows.push_back({"line style " + std::to_string(style), [&, style](MapDoc* doc) {
                            CEdge* e = doc->itsGraph->AddEdge(generic(doc), generic(doc));
                            e->SetStyle(style);
                            return std::vector<std::string>{"<edge id='" + E(e) + "' start=",
                                                            std::string("<line width='1' style='") +
                                                                styleNames[style] + "'/></edge>"};
                        }});
    // Each label position by its code; any other code is "right".
    const char* const positions[] = {"topleft",    "top",    "topright", "left",        "center",
                                     "right",      "bottomleft", "bottom", "bottomright"};
    for (SInt16 pos = -1; pos <= 9; ++pos)
        rows.push_back({"label position " + std::to_string(pos), [&, pos](MapDoc* doc) {
                            CVertexPane* v = generic(doc);
                            v->SetLabelPosition(pos);
                            return std::vector<std::string>{
                                "<label pos='" + std::string(pos >= 0 && pos <= 8 ? positions[pos] : "right") + "'"};
                        }});
    // Each status of a device, by its level, and the acknowledgement.
    struct Status {
        const char* name;
        void (*set)(CRouter*);
        const char* attributes;
    };
    const Status statuses[] = {
        {"unknown", [](CRouter* d) { d->SetStatusUNKNOWN(); }, " status='unknown'>"},
        {"up", [](CRouter* d) { d->SetStatusUP(); }, " status='up'>"},
        {"warning", [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdWarning); }, " status='warning'>"},
        {"warning acknowledged",
         [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdWarning), d->Acknowledge("x"_p); },
         " status='warning' ack='true'>"},
        {"alarm", [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdAlarm); }, " status='alarm'>"},
        {"alarm acknowledged",
         [](CRouter* d) { d->SetStatusUP(), d->SetThreshLevel(kThresholdAlarm), d->Acknowledge("x"_p); },
         " status='alarm' ack='true'>"},
        {"down", [](CRouter* d) { d->SetStatusDOWN(); }, " status='down'>"},
        {"down acknowledged", [](CRouter* d) { d->SetStatusDOWN(), d->Acknowledge("x"_p); },
         " status='down' ack='true'>"},
    };
    for (const Status& status : statuses)
        rows.push_back({std::string("device ") + status.name, [&, status](MapDoc* doc) {
                            CRouter* device = AddDevice(doc, "10.1.2.3");
                            status.set(device);
                            CVertexPane* v = DeviceVertex(doc, device);
                            return std::vector<std::string>{"<vertex id='" + V(v) + "' kind='device'" +
                                                            status.attributes};
                        }});

    for (const FeatureRow& row : rows) {
        SCOPED_TRACE(row.name);
        MapDoc* doc = FollowingDoc();
        std::vector<std::string> want = row.build(doc);
        const std::string text = Document(doc->itsGraph, FALSE, row.locked, row.title);
        for (const std::string& fragment : want) EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
        char elems[32];
        snprintf(elems, sizeof elems, " elems='%ld'", long(doc->itsGraph->GetNumVertices() + doc->itsGraph->GetNumEdges()));
        EXPECT_NE(text.find(elems), std::string::npos) << text;
        itsApp->Remove(doc);
    }
}

// A graph that is not a network map has no poll interval: the colour table
// follows the graph's start tag.
TEST_F(MapXML, APlainGraphWritesTheColourTableRightAfterTheGraphTag) {
    SKForgetObject<CGraphPane> graph(New<CGraphPane>(&CGraphPane::IGraphPane));
    graph->SetUniqueGraphID(0xAB12);
    EXPECT_EQ(Document(graph.Get(), FALSE, FALSE, "").rfind("<graph id='gab12' elems='0' title=''><colortable><color ", 0), 0u);
}

// A device's notification sound and its delay while its status change is
// being announced (the remote clients' update), none at any other time.
TEST_F(MapXML, ASoundAndItsDelayAreWrittenDuringAStatusChange) {
    auto* users = New<MethodUserList>(&MethodUserList::IUserList);
    users->itsMethods = {{0x21, 4}, {0x22, 1}};
    gUserList = users;
    MapDoc* doc = FollowingDoc();
    CRouter* device = AddDevice(doc, "10.1.2.3");
    RUserFilter down;
    down.itsEventFilter = 1;
    down.itsDelay = 30;
    down.itsRepeatInterval = 5;
    down.itsRepeatCount = 2;
    // The first subscriber has no sound: the sound recipient decides.
    device->GetUserList()->AddUserFilter(0x22, down);
    device->GetUserList()->AddUserFilter(0x21, down);
    auto* vertex = dynamic_cast<CRouterPane*>(DeviceVertex(doc, device));
    ASSERT_NE(vertex, nullptr);
    std::string during;
    SKForgetObject<OnChange> listener(New<OnChange>(&OnChange::IOnChange));
    listener->itsCode = CRouterPane::kStatusBroadcast;
    listener->itsRun = [&] { during = Document(doc->itsGraph, FALSE, FALSE, ""); };
    listener->DependUpon(doc->itsGraph);
    device->SetStatusDOWN();
    device->BroadcastChange(CRouter::kRouterDown, nullptr);
    EXPECT_NE(during.find("<vertex id='" + V(vertex) + "' kind='device' status='down' sound='s21' delay='30:5:2'>"),
              std::string::npos)
        << during;
    EXPECT_EQ(Document(doc->itsGraph, FALSE, FALSE, "").find(" sound="), std::string::npos);
    gUserList = itsUsers;
    users->Dispose();
}

// Texts from outside (a device's URL, a label typed or filled from a
// device's answers) cannot close their attribute or element: no element is
// added, whatever they hold, and bytes XML cannot carry are left out.
TEST_F(MapXML, HostileTextsCannotAddElements) {
    MapDoc* doc = FollowingDoc();
    auto* device = static_cast<URLDevice*>(AddDevice(doc, "10.1.2.4", kURLProbe));
    device->itsURL = "http://h/'/><vertex id='v1' kind='none'><rect x='0' y='0'/><label pos='top' font='' "
                     "size='1' style='plain'/></vertex><x a='&amp;\x01\x08\x0B\x0C\x1B";
    CVertexPane* v = DeviceVertex(doc, device);
    const std::string label = "</label></vertex><vertex id='v2'>\x01\x02\x1B\x7F&#x0;]]>";
    v->SetLabelHandle(label.data(), SInt32(label.size()));
    // Longer than the first scratch buffer once escaped.
    std::string longLabel(600, '&');
    longLabel += "\x05<end>";
    CVertexPane* other = doc->itsGraph->AddGenericVertex();
    other->SetLabelHandle(longLabel.data(), SInt32(longLabel.size()));
    const std::string title = "\x7F'/><lock/>";
    Document(doc->itsGraph, FALSE, FALSE, title);
    // xml.etree sees the map's two vertices, each text whole, every value
    // printed as the hexadecimal of its Latin-1 bytes.
    const std::vector<std::string> read = SplitLines(RunOracle(
        "python3 -c \"import sys,xml.etree.ElementTree as E\n"
        "g=E.parse(sys.argv[1]).getroot()\n"
        "h=lambda t: (t or '').encode('latin-1').hex()\n"
        "print(' '.join(c.tag for c in g if c.tag!='colortable'))\n"
        "print(h(g.get('title')))\n"
        "print(h(g.find('vertex').get('url')))\n"
        "[print(h(l.text)) for l in g.iter('label')]\" '" +
        itsDir.File("map.xml") + "'"));
    auto hex = [](const std::string& bytes) {
        std::string out;
        char pair[3];
        for (unsigned char c : bytes) snprintf(pair, sizeof pair, "%02x", c), out += pair;
        return out;
    };
    auto withoutControls = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }), text.end());
        return text;
    };
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0], "pollinterval vertex vertex");
    EXPECT_EQ(read[1], hex(title));
    // The URL is held in 255 bytes and its escaped form too, cut before a
    // reference that no longer fits: what is read is the start of it.
    const std::string url = withoutControls(device->itsURL.substr(0, 255));
    EXPECT_GT(read[2].size(), 2 * 100u);
    EXPECT_EQ(hex(url).rfind(read[2], 0), 0u) << read[2];
    EXPECT_EQ(read[3], hex(withoutControls(label)));
    EXPECT_EQ(read[4], hex(std::string(600, '&') + "<end>"));
}

// The fixture map: a device with a hostile URL, a hidden vertex, a black
// one with a label of every kind of byte the styled-text form rewrites, a
// red oval, a dimmed-style edge and an animated, marked one. Python's
// xml.etree reads the document and compares every element, attribute
// (in order) and text with its golden copy.
class MapXMLGolden : public MapXML {
protected:
    // The fixture map on a new document; its hidden vertex for the caller.
    CInternetPane* FixtureMap(CVertexPane** hidden = nullptr) {
        MapDoc* doc = FollowingDoc();
        doc->itsGraph->SetUniqueGraphID(0x5EED);
        auto* device = static_cast<URLDevice*>(AddDevice(doc, "10.0.0.1", kURLProbe));
        device->itsURL = "http://h/q?a='<&b";
        device->SetStatusUP();
        CVertexPane* dv = PlaceVertex(DeviceVertex(doc, device), 40, 40, 32, 32);
        CVertexPane* cloud = PlaceVertex(doc->itsGraph->AddGenericVertex(), 300, 40, 40, 20);
        cloud->SetShape(-5);
        cloud->Hide();
        CVertexPane* black = PlaceVertex(doc->itsGraph->AddGenericVertex(), 40, 200, 60, 30);
        black->SetColor(1);
        // CR, backslash, Mac Roman « and » (markup), é and €.
        const std::string label = "Core\rback\\slash \xC7quoted\xC8 caf\x8E \xDB";
        black->SetLabelHandle(label.data(), SInt32(label.size()));
        CVertexPane* oval = PlaceVertex(doc->itsGraph->AddGenericVertex(), 200, 200, 40, 20);
        oval->SetShape(-2);
        oval->SetColor(3);
        oval->SetLabelPosition(7);
        CEdge* grey = doc->itsGraph->AddEdge(black, oval);
        grey->SetStyle(3);
        CEdge* busy = doc->itsGraph->AddEdge(dv, oval);
        if (auto* anim = dynamic_cast<CAnimEdge*>(busy)) anim->AnimateLeft(2);
        busy->SetXColor(4);
        if (hidden) *hidden = cloud;
        return doc->itsGraph;
    }
    // The plain document of every object, or the compressed transfer.
    static std::string Write(CGraphPane* graph, Boolean zipped) {
        std::vector<unsigned char> title = MakeP("Tom's & Jerry's Map");
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenOutputStream(nullptr, 1024));
        if (zipped)
            graph->SaveZippedXML(stream.Get(), FALSE, title.data());
        else
            graph->SaveXML(stream.Get(), FALSE, FALSE, title.data());
        return Text(stream.Get());
    }
};

TEST_F(MapXMLGolden, TheFixtureMapEqualsThePythonGolden) {
    Check(Write(FixtureMap(), FALSE));
    RunOracle("python3 '" TQ_SOURCE_DIR "/tests/mapview/data/map_xml_golden.py' '" + itsDir.File("map.xml") + "'");
}

// The compressed transfer: "<zip>", Base64 text of one zlib stream, then
// "</zip>"; base64(1) and Python's zlib read it back into the document of
// the visible objects, which still counts the hidden vertex in elems.
TEST_F(MapXMLGolden, TheZippedFormHoldsTheVisibleObjectsDeflatedAsBase64) {
    CVertexPane* hidden = nullptr;
    CInternetPane* graph = FixtureMap(&hidden);
    const std::string zipped = Write(graph, TRUE);
    ASSERT_EQ(zipped.rfind("<zip>", 0), 0u) << zipped;
    ASSERT_GE(zipped.size(), 11u);
    ASSERT_EQ(zipped.substr(zipped.size() - 6), "</zip>");
    std::string base64 = zipped.substr(5, zipped.size() - 11);
    EXPECT_EQ(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(base64.size() % 4, 0u);
    // The encoder marks a text whose bytes filled their last group with
    // "====", which base64(1) does not take.
    if (base64.size() >= 8 && base64.compare(base64.size() - 4, 4, "====") == 0 && base64[base64.size() - 5] != '=')
        base64.resize(base64.size() - 4);
    const std::string b64 = itsDir.File("map.b64"), z = itsDir.File("map.z"), xml = itsDir.File("inflated.xml");
    WriteFileBytes(b64, base64);
    RunOracle("base64 -d '" + b64 + "' > '" + z + "'");
    RunOracle("python3 -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.decompress(open(sys.argv[1],'rb').read()))\" '" +
              z + "' '" + xml + "'");
    const std::string inflated = ReadFileBytes(xml);
    Check(inflated);
    SKForgetObject<CHandleStream> plain(CHandleStream::OpenOutputStream(nullptr, 1024));
    graph->SaveXML(plain.Get(), TRUE, FALSE, MakeP("Tom's & Jerry's Map").data());
    EXPECT_EQ(inflated, Text(plain.Get()));
    EXPECT_EQ(inflated.find("<vertex id='" + V(hidden) + "'"), std::string::npos);
    EXPECT_NE(inflated.find(" elems='6' "), std::string::npos);
    EXPECT_NE(Write(graph, FALSE).find("<vertex id='" + V(hidden) + "' kind='none' visible='false'>"), std::string::npos);
}
