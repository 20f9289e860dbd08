// A map document's graph with a drawing surface of its own as gXGraphics,
// the caller's put back afterwards.
#pragma once

#include "XGraphics.h"
#include "support/MapDocFixture.h"

namespace tqtest {

class GraphSurfaceFixture : public MapFileFixture {
protected:
    void SetUp() override {
        MapFileFixture::SetUp();
        itsSurface = new XGraphics(100, 100);
        itsPrevious = gXGraphics;
        gXGraphics = itsSurface;
        itsGraph = NewDoc()->GetMainGraph();
    }
    void TearDown() override {
        gXGraphics = itsPrevious;
        delete itsSurface;
        MapFileFixture::TearDown();
    }

    XGraphics* itsSurface = nullptr;
    XGraphics* itsPrevious = nullptr;
    CGraphPane* itsGraph = nullptr;
};

}  // namespace tqtest
