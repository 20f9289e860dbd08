// The PNG stream contract of map pictures: the picture's own PNG bytes
// after what the stream held, and on an encoder error the stream back
// where it was with the failure's event line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CPICTUtils.h"
#include "TestSupport.h"
#include "UServerLog.h"
#include "XGraphics.h"
#include "XMemory.h"

namespace {

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

void KeepLine(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
    Str255 text = {0};
    UPrintf::VFormat(UPrintf::AppendToPString, text, format, args);
    Lines().push_back(tqtest::P(kind) + "|" + tqtest::P(text));
}

// Writes a few bytes, as an encoder does before it fails, then answers
// the error the test set.
SInt32 gFakeError = 0;
SInt32 FailingEncoder(XGraphics*, CStream* stream) {
    stream->Put("\x89PNG partial", 12);
    return gFakeError;
}

class PICTUtils : public ::testing::Test {
protected:
    void SetUp() override {
        Lines().clear();
        itsLineStep = UServerLog::GetLineStep();
        UServerLog::InstallLineStep(KeepLine);
        out = CHandleStream::OpenOutputStream(nullptr, 256);
        out->Put("before", 6);
        // A picture: a palette surface, drawn on.
        LongRect area;
        SetLongRect(&area, 0, 0, 9, 5);
        picture = new XGraphics(&area);
        const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, red = {0xFFFF, 0, 0};
        picture->RGBBackColor(&white);
        picture->RGBForeColor(&red);
        const Rect r = {1, 1, 4, 6};
        picture->PaintRect(&r);
    }
    void TearDown() override {
        CPICTUtils::SetPNGEncoder(nullptr);
        UServerLog::InstallLineStep(itsLineStep);
        delete picture;
        CObject::ForgetCObject(&out);
    }
    std::string Written() {
        Handle h = out->GetStreamHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }

    CHandleStream* out = nullptr;
    XGraphics* picture = nullptr;
    UServerLog::LineStep itsLineStep = nullptr;
};

TEST_F(PICTUtils, OnlyPNGIsMade) {
    EXPECT_TRUE(CPICTUtils::IsPNGCompressionAvailable());
    CPICTUtils::JPEGSupport reason = CPICTUtils::kJPEGAvailable;
    EXPECT_FALSE(CPICTUtils::IsJPEGCompressionAvailable(&reason));
    EXPECT_EQ(reason, CPICTUtils::kJPEGNoQuickTime);
    EXPECT_FALSE(CPICTUtils::IsJPEGCompressionAvailable(nullptr));
}

// The picture's PNG, the bytes the web server sends for it, follows what
// the stream held; nothing is logged.
TEST_F(PICTUtils, ThePictureFollowsWhatTheStreamHeld) {
    ASSERT_NE(picture->GetImage(), nullptr) << "a picture of the GUI is not a palette surface";
    CHandleStream* direct = CHandleStream::OpenOutputStream(nullptr, 256);
    picture->WriteAsPNG(direct);
    Handle h = direct->GetStreamHandle();
    const std::string png(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&direct);
    ASSERT_EQ(png.substr(0, 4), "\x89PNG");

    EXPECT_EQ(CPICTUtils::WritePictureAsPNG(picture, out, FALSE), 0);
    EXPECT_EQ(Written(), "before" + png);
    EXPECT_TRUE(Lines().empty());
}

// An encoder error cuts the stream back to where the picture began and
// logs the memory line for out of memory, the generic line otherwise.
TEST_F(PICTUtils, AnEncoderErrorCutsTheStreamBackAndIsLogged) {
    CPICTUtils::SetPNGEncoder(FailingEncoder);
    struct Case {
        SInt32 error;
        std::string line;
    };
    const std::string memory = "http|HTTP   - ERROR: PNG compression failed because there is not enough memory. (";
    for (const Case& c : {Case{-4, memory}, Case{-108, memory},
                          Case{7, "http|HTTP   - ERROR: PNG compression failed. (Error = 7)"}}) {
        SCOPED_TRACE(c.error);
        Lines().clear();
        gFakeError = c.error;
        EXPECT_EQ(CPICTUtils::WritePictureAsPNG(picture, out, FALSE), c.error);
        EXPECT_EQ(out->Position(), 6);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Lines()[0].substr(0, c.line.size()), c.line);
        if (c.line == memory) {
            EXPECT_EQ(Lines()[0].substr(Lines()[0].size() - 13), " K available)");
        }
    }
    // Written on after the failures: nothing of them is left.
    out->Put("after", 5);
    EXPECT_EQ(Written(), "beforeafter");
}

}  // namespace
