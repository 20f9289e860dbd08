// Pictures of the GUI's drawing compared with their golden files in the
// tests' data folder: the pixels that differ in an area, and the whole
// comparison, exact or within a number of pixels (TQ_UPDATE_GOLDENS=1
// rewrites the golden from the drawing and skips the test instead).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "XQtPort.h"

namespace guitest {

inline int CountDifferentPixels(const XQtPort& a, const XQtPort& b, const Rect& area) {
    int different = 0;
    for (SInt16 v = area.top; v < area.bottom; ++v)
        for (SInt16 h = area.left; h < area.right; ++h) {
            RGBColor x, y;
            a.GetCPixel(h, v, &x);
            b.GetCPixel(h, v, &y);
            different += x.red != y.red || x.green != y.green || x.blue != y.blue;
        }
    return different;
}

// drawnFile: the PNG the drawing was written to; golden: its name in the
// data folder; at most `tolerance` pixels may differ. A macro, so that the
// skip ends the calling test.
#define TQ_EXPECT_NEAR_GOLDEN(drawnFile, drawn, golden, tolerance)                                          \
    do {                                                                                                     \
        const std::string goldenPath_ = std::string(TQ_TEST_DATA_DIR) + "/" + (golden);                      \
        if (getenv("TQ_UPDATE_GOLDENS") && std::string(getenv("TQ_UPDATE_GOLDENS")) == "1") {                \
            tqtest::WriteFileBytes(goldenPath_, tqtest::ReadFileBytes(drawnFile));                           \
            GTEST_SKIP() << "golden written: " << goldenPath_;                                               \
        }                                                                                                    \
        const std::unique_ptr<XQtPort> expected_(XQtPort::NewFromFile(goldenPath_.c_str()));                 \
        ASSERT_TRUE(expected_) << goldenPath_;                                                               \
        ASSERT_EQ(expected_->GetWidth(), (drawn).GetWidth());                                                \
        ASSERT_EQ(expected_->GetHeight(), (drawn).GetHeight());                                              \
        EXPECT_LE(guitest::CountDifferentPixels((drawn), *expected_,                                         \
                                                Rect{0, 0, (drawn).GetHeight(), (drawn).GetWidth()}),        \
                  (tolerance))                                                                               \
            << goldenPath_;                                                                                  \
    } while (0)

#define TQ_EXPECT_MATCHES_GOLDEN(drawnFile, drawn, golden) TQ_EXPECT_NEAR_GOLDEN(drawnFile, drawn, golden, 0)

}  // namespace guitest
