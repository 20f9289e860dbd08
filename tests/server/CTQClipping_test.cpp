// Copy and paste of map selections through blocks of memory: pasted
// objects equal the copied ones, pasting again makes new objects centred
// in the view, a block that is no map selection is refused naming the
// clipboard, and selected devices copy as lines of names.
#include <gtest/gtest.h>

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
    // The selection spans left 0..152 (the second device at 120 plus 32)
    // and top 20..82: centred there, nothing moves.
    target->itsGraph->SetVisibleCenter(Point{51, 76});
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
    // places, the selection's 152 x 62 around it.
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
    EXPECT_EQ(alpha.left, 500 - 76);
    EXPECT_EQ(alpha.top, 300 - 31);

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
    for (const Case& c : cases) {
        gAlerts.clear();
        gAlertTexts.clear();
        MapDoc* target = NewDoc();
        EXPECT_EQ(Paste(target, c.block), 1) << Hex(c.block.substr(0, 8));
        EXPECT_EQ(gAlerts, std::vector<SInt16>{c.alert});
        EXPECT_EQ(gAlertTexts, std::vector<std::string>{"<Clipboard>"});
        if (c.alert == 7127) {
            EXPECT_EQ(target->itsInternet->GetNumRouters(), 0);
        }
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
