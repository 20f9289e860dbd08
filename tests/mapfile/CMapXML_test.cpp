// The map XML document of a small graph: every shape, a hidden vertex and
// label, edge styles, halo and block mark, an escaped title and label
// text; xmllint reads every document.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CEdge.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/GraphSurfaceFixture.h"
#include "support/PlaceVertex.h"

namespace {

using namespace tqtest;

// Each document goes two ways: xmllint checks the written copy, and the returned text is compared
// piece by piece. V and Between build the expected pieces from the live object IDs, so no test
// depends on which IDs the graph hands out.
class MapXML : public GraphSurfaceFixture {
protected:
    std::string Document(Boolean visibleOnly, Boolean locked, const std::string& title) {
        SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, Handle(nullptr), SInt32(1024)));
        stream->Open(WriteStream);
        // p must outlive the SaveXML call, which gets only a bare pointer to its bytes.
        std::vector<unsigned char> p = MakeP(title);
        itsGraph->SaveXML(stream.Get(), visibleOnly, locked, p.data());
        Handle h = static_cast<CHandleStream*>(stream.Get())->GetStreamHandle();
        // The length comes from the handle's size, not from a terminating zero.
        std::string text(*h, size_t(XGetHandleSize(h)));
        // As the web server sends it.
        WriteFileBytes(itsDir.File("map.xml"), "<?xml version='1.0' encoding='iso-8859-1' ?>" + text);
        // The encoding declaration put in front matters to this check: a lone 0xE9 byte is a
        // letter in iso-8859-1 but not valid UTF-8, which an XML reader assumes when nothing is
        // declared.
        RunOracle("xmllint --noout '" + itsDir.File("map.xml") + "'");
        return text;
    }
    static std::string V(const CVertexPane* v) {
        char id[16];
        snprintf(id, sizeof id, "v%x", unsigned(v->GetObjectID()));
        return id;
    }
    // Both markers are part of the result. The search for the end marker begins at the start
    // marker's first character, so an end marker contained in the start marker would match there.
    // If either is missing the result is empty, which fails the comparisons instead of throwing.
    static std::string Between(const std::string& text, const std::string& from, const std::string& to) {
        size_t a = text.find(from);
        if (a == std::string::npos) return "";
        size_t b = text.find(to, a);
        return b == std::string::npos ? "" : text.substr(a, b + to.size() - a);
    }

    TempDir itsDir;
};

}  // namespace

TEST_F(MapXML, WritesEveryShapeLabelAndEdge) {
    CVertexPane* rect = PlaceVertex(itsGraph->AddGenericVertex(), 10, 20, 30, 20);
    // One label tries three conversions: markup characters are escaped, the carriage return
    // becomes a line feed, and 0x8E becomes 0xE9, the same letter in iso-8859-1.
    const char* text = "R&D <1>\r\x8E";  // Mac Roman é
    rect->SetLabelHandle(text, SInt32(strlen(text)));
    CVertexPane* oval = PlaceVertex(itsGraph->AddGenericVertex(), 100, 20, 40, 20);
    oval->SetShape(-2);
    oval->SetColor(3);
    CVertexPane* wire = PlaceVertex(itsGraph->AddGenericVertex(), 200, 20, 10, 10);
    wire->SetShape(-3);
    // Point takes v before h: {30, 200} is written as sx='200' sy='30'.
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

    // The expected elems='7' is five vertices, the hidden one included, plus two edges.
    const std::string all = Document(FALSE, TRUE, "Tom's & Jerry's");
    // One line: the only line feed is the label's own line break.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1);
    EXPECT_EQ(all.find('\r'), std::string::npos);
    char head[400];
    snprintf(head, sizeof head, "<graph id='g%x' elems='7' title='Tom&apos;s &amp; Jerry&apos;s'><lock/><reference>%s,</reference><pollinterval seconds='30'/><colortable><color name='white' r='255' g='255' b='255'/><color name='black' r='0' g='0' b='0'/><color name='red'",
             unsigned(itsGraph->GetUniqueGraphID()), V(rect).c_str());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(all.rfind(head, 0), 0u) << all;
    EXPECT_NE(all.find("<color name='unknown'"), std::string::npos);
    // A rectangle is written by its centre: left 10 plus half of 30 is 25, top 20 plus half of 20
    // is 30.
    EXPECT_EQ(Between(all, "<vertex id='" + V(rect) + "'", "</vertex>"),
              "<vertex id='" + V(rect) + "' kind='none'><rect x='25' y='30'/><label pos='right' font='Geneva' size='9' "
                                         "style='plain'>R&amp;D &lt;1&gt;\n\xE9</label></vertex>");
    // Cutting at the first '>' compares the whole start tag, so an unexpected attribute fails as
    // well.
    EXPECT_EQ(Between(all, "<vertex id='" + V(oval) + "'", ">"), "<vertex id='" + V(oval) + "' kind='none' fg='red'>");
    EXPECT_NE(Between(all, "<vertex id='" + V(wire) + "'", "</vertex>").find("<wire sx='200' sy='30' ex='260' ey='30'/>"),
              std::string::npos);
    EXPECT_NE(Between(all, "<vertex id='" + V(icon) + "'", "</vertex>").find("iconid='0.png'/><label"), std::string::npos);
    EXPECT_NE(Between(all, "<vertex id='" + V(icon) + "'", "</vertex>").find("visible='false'>"), std::string::npos);
    EXPECT_EQ(Between(all, "<vertex id='" + V(hidden) + "'", ">"),
              "<vertex id='" + V(hidden) + "' kind='none' visible='false'>");
    char edges[600];
    // Edge style 3 comes out as a solid line marked dimmed, style 4 as a sparse one. The second
    // edge was given no thickness and gets width 1.
    snprintf(edges, sizeof edges,
             "<edge id='e%x' start='%s' end='%s'><line width='2' style='solid' dimmed='true'/></edge>"
             "<edge id='e%x' start='%s' end='%s'><line width='1' style='sparse' halo='yellow'/>"
             "<mark type='x' color='red'/></edge></graph>",
             unsigned(dimmed->GetObjectID()), V(rect).c_str(), V(oval).c_str(), unsigned(marked->GetObjectID()),
             V(oval).c_str(), V(icon).c_str());
    // The comparison runs to the end of the text, so it also shows that only the closing graph tag
    // follows the edges.
    EXPECT_EQ(all.substr(all.find("<edge ")), edges);
    // Visible objects only: the hidden vertex goes, elems still counts it.
    const std::string visible = Document(TRUE, FALSE, "");
    EXPECT_EQ(visible.find("<vertex id='" + V(hidden) + "'"), std::string::npos);
    // With no lock asked for, the reference follows the start tag directly.
    EXPECT_NE(visible.find("elems='7' title=''><reference>"), std::string::npos);
}
