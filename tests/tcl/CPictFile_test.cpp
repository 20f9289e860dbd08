// Picture files: the 512-byte header and the picture data behind it.
#include <fstream>
#include <sstream>
#include <string>

#include "CPictFile.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

}  // namespace

// Runs lengths on both sides of the 512-byte boundary: 511 is one byte short of a header and
// fails, 512 is a header with an empty picture, and 2000 leaves 2000 - 512 = 1488 picture bytes.
TEST(CPictFile, ShortFilesAndAnEmptyPicture) {
    tqtest::TempDir dir;
    const struct {
        size_t length;
        SInt32 error;  // 0: read, with this many picture bytes
        SInt32 picture;
    } cases[] = {{0, -39, 0}, {511, -39, 0}, {512, 0, 0}, {513, 0, 1}, {2000, 0, 1488}};
    for (const auto& c : cases) {
        std::string bytes(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i) bytes[i] = char(i * 7);
        tqtest::WriteFileBytes(dir.File("p"), bytes);
        XFile file(dir.File("p").c_str());
        CPictFile* pict = CPictFile::OpenInputFile(&file);
        if (c.error) {
            EXPECT_XTHROW(pict->ReadAll(), c.error);
        } else {
            Handle h = pict->ReadAll();
            // An empty picture still gives a handle, of size 0, rather than null.
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(XGetHandleSize(h), c.picture);
            EXPECT_EQ(std::string(*h, size_t(c.picture)), bytes.substr(512));
            EXPECT_EQ(std::string(*pict->GetHeader(), 512), bytes.substr(0, 512));
            // The caller disposes of the picture handle; the one from GetHeader() is left to the
            // object.
            XDisposeHandle(h);
        }
        CObject::ForgetCObject(&pict);
    }
    XFile missing(dir.File("missing").c_str());
    EXPECT_XTHROW(CPictFile::OpenInputFile(&missing), ENOENT);
}

TEST(CPictFile, WritingPutsTheHeaderFirstAndEndsTheFileBehindThePicture) {
    tqtest::TempDir dir;
    // The old content is longer than the 519 bytes written later, so a tail that was not cut off
    // would show in the comparison.
    tqtest::WriteFileBytes(dir.File("p"), std::string(3000, 'x'));
    XFile file(dir.File("p").c_str());
    CPictFile* pict = CPictFile::OpenOutputFile(&file, FourCC("ttxt"), FourCC("PICT"));
    // The header is filled in place before WriteAll(); the 506 bytes left alone are expected as
    // zeros.
    memcpy(*pict->GetHeader(), "header", 6);
    Handle picture = XNewHandle("picture", 7);
    pict->WriteAll(picture);
    XDisposeHandle(picture);
    CObject::ForgetCObject(&pict);
    std::string expected = "header" + std::string(506, '\0') + "picture";
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("p")), expected);

    // A missing file is made.
    XFile fresh(dir.File("new").c_str());
    pict = CPictFile::OpenOutputFile(&fresh, FourCC("ttxt"), FourCC("PICT"));
    // An empty picture leaves just the header, untouched here and so 512 zero bytes.
    picture = XNewHandle(0);
    pict->WriteAll(picture);
    XDisposeHandle(picture);
    CObject::ForgetCObject(&pict);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("new")), std::string(512, '\0'));
}
