// The device import's placement: a column of the devices it adds, its left
// edge on the map's visible centre and centred on it vertically.
#include "CLineNetworkDecorator.h"

#include <gtest/gtest.h>

#include <vector>

#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "support/MapDocumentFixture.h"

namespace {

class LinePlacement : public guitest::MapDocumentFixture {
protected:
    CVertexPane* AddDevice(CTQDoc* doc, int n) {
        SKNodeAddr addr;
        SInt16 error = 0;
        std::string address = "10.1.0." + std::to_string(n);
        EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address.c_str()).data(), &error));
        CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
        return doc->GetView()->GetMapPane()->LookupRouter(device);
    }
};

// Three devices of the default height H: one column at the centre's h,
// H + 5 apart, the middle one centred on the centre's v (H even; the odd
// total rounds toward zero); a device beyond the count goes on below.
// Networks and Reset move nothing.
TEST_F(LinePlacement, DevicesStandInOneColumnCentredOnTheVisibleCentre) {
    CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    doc->NewFile();
    CInterPaneUtil* pane = doc->GetView()->GetMapPane();
    pane->SetVisibleCenter(Point{300, 400});
    const SInt16 H = CRouterPane::CalcDefaultVertexHeight();
    ASSERT_GT(H, 0);
    auto* line = New<CLineNetworkDecorator>(&CLineNetworkDecorator::ILineNetworkDecorator,
                                            static_cast<CInternetPane*>(pane), SInt32(3));
    pane->SetNetworkDecorator(line);
    line->Reset();
    std::vector<std::pair<int, int>> corners;
    for (int n = 1; n <= 4; ++n) {
        Point p = AddDevice(doc, n)->GetUpperLeft();
        corners.push_back({p.h, p.v});
    }
    const int first = 300 - (3 * H + 10) / 2;
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{
                           {400, first}, {400, first + H + 5}, {400, first + 2 * (H + 5)}, {400, first + 3 * (H + 5)}}));
    if (H % 2 == 0) {
        EXPECT_EQ(corners[1].second, 300 - H / 2);
    }
}

// Counts from a damaged import: none and a negative count start the
// column on the centre; a huge one stays inside the 16-bit plane.
TEST_F(LinePlacement, CountsOutsideTheirRangeKeepTheColumnOnThePlane) {
    CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    doc->NewFile();
    CInterPaneUtil* pane = doc->GetView()->GetMapPane();
    pane->SetVisibleCenter(Point{0, 0});
    for (SInt32 count : {0, -5, 1000000}) {
        SCOPED_TRACE(count);
        auto* line = New<CLineNetworkDecorator>(&CLineNetworkDecorator::ILineNetworkDecorator,
                                                static_cast<CInternetPane*>(pane), count);
        if (count <= 0)
            EXPECT_EQ(line->GetNextTop(), 0);
        else
            EXPECT_EQ(line->GetNextTop(), -32768);
        line->Dispose();
    }
}

}  // namespace
