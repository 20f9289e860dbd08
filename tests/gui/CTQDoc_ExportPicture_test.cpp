// File > Export as > picture of a map read from its file (sample 33): the
// chooser answered with a path over a longer older file, the file is
// replaced by the PNG of the map's content area, byte for byte what the
// web's "*map.png" sends, which libpng reads at the content area's size
// (its edges included, as the daemon draws it).
#include "CTQDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CInfinitePanorama.h"
#include "CTQView.h"
#include "FakeWebStream.h"
#include "PngRead.h"
#include "TestSupport.h"
#include "support/QtTestFileDialog.h"
#include "support/SampleMapFixture.h"

namespace {

class MapPictureExport : public guitest::SampleMapFixture {};

TEST_F(MapPictureExport, ThePictureIsTheWebsMapPNGOfTheContentArea) {
    CTQDoc* doc = OpenMap(mapPath);
    const std::string path = dir.File("exports.png");
    tqtest::WriteFileBytes(path, std::string(1 << 20, 'x'));
    const auto older = tqtest::FileInode(path);

    qttest::AnswerNextFileDialog(path.c_str());
    doc->DoCommand(CTQDoc::cmdExportPicture);
    const std::string written = tqtest::ReadFileBytes(path);
    EXPECT_NE(tqtest::FileInode(path), older);

    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    ASSERT_TRUE(doc->DoHTMLMethod(web, "*map.png"_p));
    const std::string sent = web->Body();
    web->Dispose();
    EXPECT_TRUE(written == sent) << written.size() << " bytes against the web's " << sent.size();

    const tqtest::PngIndexed png = tqtest::ReadIndexedPng(std::vector<unsigned char>(written.begin(), written.end()));
    ASSERT_TRUE(png.ok) << png.error;
    auto* canvas = dynamic_cast<CInfinitePanorama*>(doc->GetMainGraph());
    ASSERT_NE(canvas, nullptr);
    LongRect content;
    canvas->GetContentArea(&content);
    // The daemon's pictures take in the area's right and bottom edges too.
    EXPECT_EQ(SInt32(png.width), content.right - content.left + 1);
    EXPECT_EQ(SInt32(png.height), content.bottom - content.top + 1);
}

}  // namespace
