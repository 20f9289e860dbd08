// Array panes: one row per item, following the array, owning it or not,
// and a single column as wide as the pane.
#include "CArrayPane.h"

#include <gtest/gtest.h>

#include "CArray.h"
#include "TestSupport.h"
#include "support/CommandLog.h"
#include "support/PaneWindow.h"

namespace {

struct ArrayWindow : guitest::CommandLogHolder, guitest::PaneWindow {
    ArrayWindow() : PaneWindow(300, 200) {
        pane = New<CArrayPane>(&CArrayPane::IArrayPane, static_cast<CView*>(top), static_cast<CBureaucrat*>(log),
                               SInt16(200), SInt16(150), SInt32(0), SInt32(0), sizingElastic, sizingElastic);
    }
    CArrayPane* pane;
};

CArray* MakeInts(SInt32 count) {
    auto* array = New<CArray>(&CArray::IArray, SInt32(sizeof(SInt32)));
    for (SInt32 i = 1; i <= count; ++i) array->InsertAtEnd(&i);
    return array;
}

}  // namespace

TEST(ArrayPane, RowsFollowTheArrayThatTheyShow) {
    CArray* kept = MakeInts(3);
    {
        ArrayWindow w;
        EXPECT_EQ(w.pane->GetColCount(), 1);
        w.pane->SetArray(kept, FALSE);
        EXPECT_EQ(w.pane->GetRowCount(), 3);
        SInt32 n = 9;
        kept->InsertAtIndex(&n, 2);
        kept->InsertAtEnd(&n);
        EXPECT_EQ(w.pane->GetRowCount(), 5);
        kept->DeleteItem(1);
        EXPECT_EQ(w.pane->GetRowCount(), 4);
        // A new array the pane owns: the old one is only let go.
        w.pane->SetArray(MakeInts(7), TRUE);
        EXPECT_EQ(w.pane->GetRowCount(), 7);
        EXPECT_FALSE(kept->IsDependent(w.pane));
        w.pane->SetArray(MakeInts(2), TRUE);  // the owned one goes (the leak check sees it if not)
        EXPECT_EQ(w.pane->GetRowCount(), 2);
        EXPECT_ASSERTION(w.pane->SetArray(nullptr, FALSE), "anArray != NULL");
    }
    EXPECT_EQ(kept->GetDependentCount(), 0);
    CObject::ForgetCObject(&kept);
}

TEST(ArrayPane, ASingleColumnKeepsThePaneWidth) {
    ArrayWindow w;
    const Rect wider = {0, 0, 0, 60};
    w.pane->ChangeSize(&wider, FALSE);
    EXPECT_EQ(w.pane->GetColWidth(0), 260);
    w.pane->AddCol(1, 0);
    const SInt16 first = w.pane->GetColWidth(0);
    const Rect narrower = {0, 0, 0, -100};
    w.pane->ChangeSize(&narrower, FALSE);
    EXPECT_EQ(w.pane->GetColWidth(0), first);  // two columns keep their widths
}
