// Copy and paste of map selections through blocks of memory: pasted
// objects equal the copied ones, pasting again makes new objects centred
// in the view, selections at the edge of the 16-bit plane do not move on
// each copy and paste, a block that is no map selection is refused naming the
// clipboard and leaves the map as it was, and selected devices copy as lines
// of names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "CTQClipping.h"
#include "support/SampleMap.h"

using namespace tqtest;

namespace {

std::vector<CRouter*> Routers(CInternet* map) {
    std::vector<CRouter*> all;
    map->DoForRouters1([](CObject* r, void* v) { static_cast<std::vector<CRouter*>*>(v)->push_back(static_cast<CRouter*>(r)); },
                       &all);
    return all;
}

std::vector<CLink*> Links(CRouter* router) {
    std::vector<CLink*> all;
    router->DoForLinks1([](CObject* l, void* v) { static_cast<std::vector<CLink*>*>(v)->push_back(static_cast<CLink*>(l)); },
                        &all);
    return all;
}

std::vector<std::string> gAlertTexts;
void RecordAlertAndText(SInt16 number, const unsigned char* const texts[4]) {
    gAlerts.push_back(number);
    gAlertTexts.push_back(texts[0] ? P(texts[0]) : "");
}

class CTQClippingTest : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        itsClipping = New<CTQClipping>(&CTQClipping::ITQClipping);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsClipping);
        MapFileFixture::TearDown();
    }
    std::string Copy(MapDoc* doc) {
        Handle block = XNewHandle(0);
        itsClipping->SaveSelection(RTQDoc(doc), block);
        std::string bytes(*block, size_t(XGetHandleSize(block)));
        XDisposeHandle(block);
        return bytes;
    }
    // The exception code the paste ended with, 0 when none.
    SInt32 Paste(MapDoc* doc, const std::string& bytes) {
        Handle block = XNewHandle(bytes.data(), SInt32(bytes.size()));
        SInt32 code = 0;
        try {
            itsClipping->LoadSelection(RTQDoc(doc), block);
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        XDisposeHandle(block);
        return code;
    }
    // Two devices, the network between them and their two links, selected
    // through their vertices and edges.
    SampleMap SelectedSample(MapDoc* doc) {
        SampleMap m = BuildSampleMap(doc, this, itsUsers);
        for (int i : {0, 2, 3}) m.vertices[i]->SetSelected(TRUE);
        for (SInt32 e : {1, 2}) doc->itsGraph->GetNthEdge(e)->SetSelected(TRUE);
        return m;
    }
    static void SelectAll(MapDoc* doc) {
        for (SInt32 i = 1; i <= doc->itsGraph->GetNumVertices(); i++) doc->itsGraph->GetNthVertex(i)->SetSelected(TRUE);
        for (SInt32 i = 1; i <= doc->itsGraph->GetNumEdges(); i++) doc->itsGraph->GetNthEdge(i)->SetSelected(TRUE);
    }

    CTQClipping* itsClipping = nullptr;
};

TEST_F(CTQClippingTest, PastedObjectsEqualTheCopiedOnes) {
    MapDoc* doc = NewDoc();
    SampleMap m = SelectedSample(doc);
    // Pasted devices come without unique IDs; so do these, so that what is
    // copied back must be the same bytes.
    for (CRouter* router : m.routers) router->SetUniqueID(0);
    std::string clip = Copy(doc);
    ASSERT_EQ(clip.substr(0, 5), "\xF7TQh0");

    MapDoc* target = NewDoc();
    target->itsInternet->SetPollingInterval(doc->itsInternet->GetPollingInterval());
    // The selection spans left -24..152 (the oval 80 x 37 around 16, 36;
    // the second device at 120 plus 32) and top 18..82: centred there,
    // nothing moves.
    target->itsGraph->SetVisibleCenter(Point{50, 64});
    ASSERT_EQ(Paste(target, clip), 0);
    EXPECT_TRUE(gAlerts.empty());
    ASSERT_EQ(target->itsInternet->GetNumRouters(), 2);
    ASSERT_EQ(target->itsInternet->GetNumNetworks(), 1);
    EXPECT_EQ(target->itsInternet->GetNumLinks(), 2);
    ASSERT_EQ(target->itsGraph->GetNumVertices(), 3);
    ASSERT_EQ(target->itsGraph->GetNumEdges(), 2);
    SelectAll(target);
    EXPECT_EQ(Hex(Copy(target)), Hex(clip));
}

TEST_F(CTQClippingTest, EachPasteMakesNewObjectsWithNewIDsCentredInTheView) {
    MapDoc* doc = NewDoc();
    SampleMap m = SelectedSample(doc);
    std::set<UInt32> original = {m.routers[0]->GetUniqueID(), m.routers[1]->GetUniqueID()};
    for (CRouter* router : {m.routers[0], m.routers[1]})
        for (CLink* link : Links(router)) original.insert(link->GetUniqueID());
    std::string clip = Copy(doc);

    MapDoc* target = NewDoc();
    target->itsGraph->SetVisibleCenter(Point{300, 500});
    for (int paste = 1; paste <= 2; paste++) {
        ASSERT_EQ(Paste(target, clip), 0) << paste;
        ASSERT_EQ(target->itsInternet->GetNumRouters(), 2 * paste);
        ASSERT_EQ(target->itsGraph->GetNumVertices(), 3 * paste);
        ASSERT_EQ(target->itsGraph->GetNumEdges(), 2 * paste);
    }
    // Both pastes centred on the view's centre (h 500, v 300): the same
    // places, the selection's 176 x 64 around it (the oval is 80 x 37
    // around its centre at 16, 36).
    for (SInt32 i = 1; i <= 3; i++) {
        VertexInfo first, second;
        target->itsGraph->GetNthVertex(i)->GetVertexInfo(&first);
        target->itsGraph->GetNthVertex(i + 3)->GetVertexInfo(&second);
        EXPECT_EQ(first.left, second.left) << i;
        EXPECT_EQ(first.top, second.top) << i;
        EXPECT_NE(target->itsGraph->GetNthVertex(i)->GetObject(), target->itsGraph->GetNthVertex(i + 3)->GetObject());
    }
    VertexInfo alpha;
    target->itsGraph->GetNthVertex(1)->GetVertexInfo(&alpha);
    EXPECT_EQ(alpha.left, 500 - 88);
    EXPECT_EQ(alpha.top, 300 - 32);

    // No stored ID is taken over; those handed out are all different. A
    // device's ID is handed out when first asked for, like a link's.
    std::set<UInt32> given;
    size_t asked = 0;
    for (CRouter* router : Routers(target->itsInternet)) {
        std::vector<UInt32> ids = {router->GetUniqueID()};
        for (CLink* link : Links(router)) ids.push_back(link->GetUniqueID());
        for (UInt32 id : ids) {
            EXPECT_EQ(original.count(id), 0u) << id;
            if (id == 0) continue;
            asked += 1;
            given.insert(id);
        }
    }
    EXPECT_GE(asked, 4u);  // at least the four links
    EXPECT_EQ(given.size(), asked);
}

TEST_F(CTQClippingTest, SelectionsAtTheEdgeOfThePlaneStayPutThroughCopyAndPaste) {
    // Each case places the three selected vertices (left, top, width,
    // height) and pastes into views centred at (v, h).
    struct Place {
        SInt16 left, top, width, height;
    };
    struct Case {
        const char* name;
        Place places[3];
        Point centre;
    } cases[] = {
        {"bottoms past the edge", {{0, 32753, 32, 40}, {40, 32753, 32, 40}, {80, 32753, 32, 40}}, {0, 0}},
        {"wider than 32767", {{-30000, 20, 32, 32}, {0, 40, 32, 32}, {30000, 60, 32, 32}}, {100, 20000}},
        {"centred near the edge", {{0, 20, 32, 32}, {5000, 40, 32, 32}, {20000, 30000, 32, 32}}, {32000, 32000}},
    };
    for (const Case& c : cases) {
        MapDoc* doc = NewDoc();
        SampleMap m = SelectedSample(doc);
        int n = 0;
        for (int i : {0, 2, 3}) {
            VertexInfo info;
            m.vertices[i]->GetVertexInfo(&info);
            info.left = c.places[n].left;
            info.top = c.places[n].top;
            info.width = c.places[n].width;
            info.height = c.places[n].height;
            m.vertices[i]->SetVertexInfo(&info);
            // The oval takes its size from its label: placed again at the
            // case's corner.
            m.vertices[i]->Place(c.places[n].left, c.places[n].top, FALSE);
            ++n;
        }
        // A block as it may come from outside, with vertices past the
        // edge. Pasted, then copied and pasted again twice, into views with
        // the same centre: the first paste may move the selection once (it
        // is read into the plane); from then on it stays put, centred as
        // far as the plane lets it be.
        std::string clip = Copy(doc);
        std::vector<std::string> copies;
        std::vector<std::vector<VertexInfo>> rounds;
        for (int round = 0; round < 3; round++) {
            MapDoc* target = NewDoc();
            target->itsGraph->SetVisibleCenter(c.centre);
            ASSERT_EQ(Paste(target, clip), 0) << c.name;
            SelectAll(target);
            clip = Copy(target);
            copies.push_back(clip);
            std::vector<VertexInfo> places;
            for (SInt32 i = 1; i <= target->itsGraph->GetNumVertices(); i++) {
                VertexInfo info;
                target->itsGraph->GetNthVertex(i)->GetVertexInfo(&info);
                EXPECT_LE(info.top + info.height, 32767) << c.name;
                EXPECT_LE(info.left + info.width, 32767) << c.name;
                places.push_back(info);
            }
            ASSERT_EQ(places.size(), 3u);
            rounds.push_back(places);
        }
        // The first paste keeps the selection's shape.
        for (int i : {1, 2}) {
            EXPECT_EQ(rounds[0][size_t(i)].left - rounds[0][0].left, c.places[i].left - c.places[0].left) << c.name;
            EXPECT_EQ(rounds[0][size_t(i)].top - rounds[0][0].top, c.places[i].top - c.places[0].top) << c.name;
        }
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(rounds[2][i].left, rounds[1][i].left) << c.name;
            EXPECT_EQ(rounds[2][i].top, rounds[1][i].top) << c.name;
        }
        EXPECT_EQ(Hex(copies[2]), Hex(copies[1])) << c.name;
        // Centred, or against the edge the centre is near.
        auto check = [&](SInt32 centre, SInt32 low, SInt32 high) {
            SInt32 half = (high - low) / 2;
            if (centre - half >= -32768 && centre + half <= 32767)
                EXPECT_LE(std::abs(low + half - centre), 1) << c.name << " " << low << ".." << high;
            else
                EXPECT_TRUE(low == -32768 || high == 32767) << c.name << " " << low << ".." << high;
        };
        SInt32 top = 32767, left = 32767, bottom = -32768, right = -32768;
        for (const VertexInfo& v : rounds[1]) {
            top = std::min<SInt32>(top, v.top);
            left = std::min<SInt32>(left, v.left);
            bottom = std::max<SInt32>(bottom, v.top + v.height);
            right = std::max<SInt32>(right, v.left + v.width);
        }
        check(c.centre.v, top, bottom);
        check(c.centre.h, left, right);
    }
}

TEST_F(CTQClippingTest, ABlockThatIsNoSelectionIsRefusedNamingTheClipboard) {
    MapDoc* doc = NewDoc();
    SelectedSample(doc);
    std::string clip = Copy(doc);
    UStandardAlert::SetRecorder(RecordAlertAndText);
    struct Case {
        std::string block;
        SInt16 alert;
    } cases[] = {
        {"", 7127},
        {"TQh0" + clip, 7127},
        {"\xF7TQh1" + clip.substr(5), 7127},
        {clip.substr(0, clip.size() - 5), 7114},
    };
    // Everything of the map, to see that a refused paste leaves it whole.
    auto contents = [](MapDoc* doc) {
        std::vector<void*> all;
        for (CRouter* router : Routers(doc->itsInternet)) all.push_back(router);
        doc->itsInternet->DoForNetworks1([](CObject* n, void* v) { static_cast<std::vector<void*>*>(v)->push_back(n); },
                                         &all);
        for (SInt32 i = 1; i <= doc->itsGraph->GetNumVertices(); i++) all.push_back(doc->itsGraph->GetNthVertex(i));
        for (SInt32 i = 1; i <= doc->itsGraph->GetNumEdges(); i++) all.push_back(doc->itsGraph->GetNthEdge(i));
        return all;
    };
    for (const Case& c : cases) {
        gAlerts.clear();
        gAlertTexts.clear();
        MapDoc* target = NewDoc();
        BuildSampleMap(target, this, itsUsers);
        const std::vector<void*> before = contents(target);
        EXPECT_EQ(Paste(target, c.block), 1) << Hex(c.block.substr(0, 8));
        EXPECT_EQ(gAlerts, std::vector<SInt16>{c.alert});
        EXPECT_EQ(gAlertTexts, std::vector<std::string>{"<Clipboard>"});
        // A block cut short was read part-way: none of what it made stays.
        EXPECT_EQ(contents(target), before) << Hex(c.block.substr(0, 8));
        itsApp->Remove(target);
    }
}

TEST_F(CTQClippingTest, SelectedDevicesCopyAsNamesEachEndingInAReturn) {
    MapDoc* doc = NewDoc();
    SampleMap m = BuildSampleMap(doc, this, itsUsers);
    m.routers[2]->SetUserDefinedName("gamma"_p);
    // The three devices and a network; routers[1] has no name of its own.
    for (int i : {5, 0, 2, 3}) m.vertices[i]->SetSelected(TRUE);
    Handle block = XNewHandle(std::string(300, 'x').data(), 300);
    itsClipping->SaveSelectionAsText(RTQDoc(doc), block);
    EXPECT_EQ(std::string(*block, size_t(XGetHandleSize(block))), "alpha\r10.0.0.2\rgamma\r");

    // The marks are made afresh from the view each time.
    m.vertices[0]->SetSelected(FALSE);
    m.vertices[3]->SetSelected(FALSE);
    m.vertices[5]->SetSelected(FALSE);
    itsClipping->SaveSelectionAsText(RTQDoc(doc), block);
    EXPECT_EQ(XGetHandleSize(block), 0);
    XDisposeHandle(block);
}

}  // namespace
