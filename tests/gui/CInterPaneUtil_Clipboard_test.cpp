// Cut, copy and paste of the map's selection in its window: copy puts the
// selection on the clipboard (map records and the devices' names as
// text), paste adds it to the map as new devices, cut removes what it
// copied after the usual question, and a clipboard without a map
// selection, or with a damaged one, leaves the map as it was.
#include "CInterPaneUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CClipboard.h"
#include "CInternet.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "support/DialogKit.h"
#include "support/MapWithDevices.h"
#include "support/MenuItems.h"
#include "support/QtTestInput.h"

namespace {

class MapClipboard : public guitest::MapWithDevices {
protected:
    // The map in edit mode, the clipboard empty, the document unchanged.
    void OpenInEditMode(std::initializer_list<const char*> names) {
        CClipboard::EmptyGlobalScrap();
        Open(names);
        doc->GetView()->SetEditMode(TRUE);
        pane->BecomeGopher(TRUE);
        doc->SetChanged(FALSE);
    }
    // The labels of the map's device vertices, sorted.
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (SInt32 n = 1; n <= pane->GetNumVertices(); ++n)
            if (CVertexPane* v = pane->GetNthVertex(n); v->GetKind() == CVertexPane::kRouterVertex)
                labels.push_back(v->GetVertexLabel() ? v->GetVertexLabel()->GetText() : std::string());
        std::sort(labels.begin(), labels.end());
        return labels;
    }
    static std::string Clip(ResType type) {
        Handle h = nullptr;
        if (!gClipboard->GetData(type, &h) || !h) return std::string();
        std::string bytes(*h, size_t(XGetHandleSize(h)));
        XDisposeHandle(h);
        return bytes;
    }
    static void PutClip(ResType type, const std::string& bytes) {
        Handle h = XNewHandle(SInt32(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), *h);
        gClipboard->PutData(type, h, TRUE);
        XDisposeHandle(h);
    }
};

constexpr ResType kMapFlavour = CInterPaneUtil::kSelectionType, kTextFlavour = CInterPaneUtil::kTextType;

// Copy puts both flavours up; paste adds a copy of the selected device as a
// new device, the originals untouched, and marks the map changed. The
// items follow the selection, the clipboard and the tool.
TEST_F(MapClipboard, CopyThenPasteAddsACopyOfTheSelection) {
    OpenInEditMode({"Alpha", "Rtr1"});
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdCopy));
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdCut));
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdPaste));

    pane->SelectVertex(devices[1], FALSE);
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdCopy));
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdCut));
    pane->DoCommand(CInterPaneUtil::cmdCopy);
    EXPECT_FALSE(Clip(kMapFlavour).empty());
    EXPECT_EQ(Clip(kTextFlavour), "Rtr1\r");
    EXPECT_FALSE(doc->GetChanged());
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdPaste));

    pane->DoCommand(CInterPaneUtil::cmdPaste);
    EXPECT_TRUE(Taken());
    EXPECT_EQ(doc->GetInternet()->GetNumRouters(), 3);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Alpha", "Rtr1", "Rtr1"}));
    EXPECT_TRUE(pane->HasVertex(devices[0]) && pane->HasVertex(devices[1]));
    EXPECT_TRUE(doc->GetChanged());

    // Browse mode pastes nothing and offers none of the three.
    doc->GetView()->SetEditMode(FALSE);
    pane->BecomeGopher(TRUE);
    pane->SelectVertex(devices[0], FALSE);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdPaste));
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdCopy));
}

// Cut asks alert 7107 after copying: Cancel keeps the device (the copy is
// made all the same), OK removes it, and a paste brings a copy back.
TEST_F(MapClipboard, CutCopiesThenRemovesAfterTheQuestion) {
    OpenInEditMode({"Alpha", "Rtr1"});
    guitest::AlertHook alerts({2, 1});
    pane->SelectVertex(devices[0], FALSE);
    pane->DoCommand(CInterPaneUtil::cmdCut);
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7107}));
    EXPECT_EQ(Clip(kTextFlavour), "Alpha\r");
    EXPECT_EQ(doc->GetInternet()->GetNumRouters(), 2);

    pane->SelectVertex(devices[1], FALSE);
    pane->DoCommand(CInterPaneUtil::cmdCut);
    EXPECT_TRUE(Taken());
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7107, 7107}));
    EXPECT_EQ(Clip(kTextFlavour), "Rtr1\r");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Alpha"}));

    pane->DoCommand(CInterPaneUtil::cmdPaste);
    EXPECT_TRUE(Taken());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Alpha", "Rtr1"}));
}

// An empty clipboard leaves Paste disabled and pastes nothing; text is
// for the device import: Paste is enabled, and text that names no device
// gives the import's alert 7004 and leaves the map as it was.
TEST_F(MapClipboard, PasteWithoutAMapSelectionGoesToTheDeviceImport) {
    OpenInEditMode({"Alpha"});
    pane->DoCommand(CInterPaneUtil::cmdPaste);
    EXPECT_FALSE(Enabled(CInterPaneUtil::cmdPaste));
    PutClip(kTextFlavour, "- ; !\r");
    EXPECT_TRUE(Enabled(CInterPaneUtil::cmdPaste));
    guitest::AlertHook alerts;
    pane->DoCommand(CInterPaneUtil::cmdPaste);
    EXPECT_TRUE(Taken());
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{7004}));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Alpha"}));
    EXPECT_FALSE(doc->GetChanged());
}

// A damaged map selection (cut short after its device records, or not map
// records at all) is refused with the reader's alert and takes back
// whatever it made: the model and the map stay as they were.
TEST_F(MapClipboard, ADamagedSelectionLeavesTheMapAsItWas) {
    OpenInEditMode({"Alpha", "Rtr1"});
    pane->SelectVertex(devices[0], FALSE);
    pane->SelectVertex(devices[1], TRUE);
    pane->DoCommand(CInterPaneUtil::cmdCopy);
    const std::string whole = Clip(kMapFlavour);
    ASSERT_GT(whole.size(), 40u);
    for (const std::string& damaged : {whole.substr(0, whole.size() - 30), std::string("not a map at all")}) {
        SCOPED_TRACE(damaged.size());
        guitest::AlertHook alerts({1, 1, 1});
        PutClip(kMapFlavour, damaged);
        EXPECT_ANY_THROW(pane->DoPasteSelection());
        EXPECT_TRUE(Taken());
        EXPECT_FALSE(alerts.Lists().empty());
        EXPECT_EQ(doc->GetInternet()->GetNumRouters(), 2);
        EXPECT_EQ(Labels(), (std::vector<std::string>{"Alpha", "Rtr1"}));
        EXPECT_EQ(pane->GetNumEdges(), 0);
    }
}

}  // namespace
