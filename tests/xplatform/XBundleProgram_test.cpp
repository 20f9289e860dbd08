// The program's own resources, appended to this test program by the build
// step from data/ProgramResources, and the packing tool itself.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "XBundle.h"
#include "XMemory.h"

namespace {

const std::string kFolder = TQ_TEST_DATA_DIR "/ProgramResources";

std::string Contents(Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : "<none>"; }

// Runs the packing tool on one folder or more (blank-separated, quoted
// each); its exit status and what it wrote to standard error.
std::pair<int, std::string> Pack(const std::string& folders, const std::string& program) {
    std::string errors = program + ".err";
    // The folder text goes between one pair of quotes. For two folders the caller passes them
    // joined by "' '", which closes and reopens the quotes, so the shell sees two arguments.
    std::string command = std::string("'") + TQ_RESPACK + "' '" + folders + "' '" + program + "' 2>'" + errors + "'";
    int status = std::system(command.c_str());
    // A tool killed by a signal gives -1, which no exit status can equal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, tqtest::ReadFileBytes(errors)};
}

}  // namespace

TEST(XBundleProgram, StartUpReadsTheVersionFromTheProgramsResources) {
    EXPECT_TRUE(XBundle::ProgramHasResources());
    // Nothing in this test loads the version; it must already have been set when the program
    // started.
    EXPECT_EQ(tqtest::P(XPlatform::gAppSoftwareVersion), "1.2.3");
}

TEST(XBundleProgram, TheAppendedImageHoldsTheFolder) {
    // Python reads the image behind the trailer and compares it with the
    // sources.
    EXPECT_EQ(tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/ResPack_oracle.py '" + kFolder + "' '" + XGetApplicationName(FALSE) + "'"),
              "ok\n");
    XBundle* app = XBundle::ApplicationResFile();
    ASSERT_NE(app, nullptr);
    // Asking again must give the same object, not open the program a second time.
    EXPECT_EQ(app, XBundle::ApplicationResFile());
    Str255 text;
    app->GetIndString(text, 128, 2);
    EXPECT_EQ(tqtest::P(text), "second with \x8E");  // Mac Roman e acute
    EXPECT_EQ(Contents(app->GetResource(FourCC("snd "), 1)), "ding");
    EXPECT_EQ(Contents(app->GetNamedResource(FourCC("TEXT"), "read me.txt"_p)), "Hello,\r\nworld");
    // "%2F" in a file's name is the "/" no file name can hold.
    EXPECT_EQ(Contents(app->GetNamedResource(FourCC("snd "), "one/other"_p)), "dong");
    // A text source: Mac Roman, every line end a carriage return.
    EXPECT_EQ(Contents(app->GetResource(FourCC("TEXT"), 6)), "caf\x8E\r\xB2" "B\xB3" "two\rthree");
    EXPECT_EQ(app->CountResources(FourCC("TEXT")), 2);  // hidden files stay out
    // Five 32-bit numbers, highest byte first: 0, the letters "quit", 1002, 2147483647 and one
    // with all bits set. The length is given because the zero bytes would otherwise end the
    // string.
    EXPECT_EQ(Contents(app->GetResource(FourCC("MENu"), 128)),
              std::string("\0\0\0\0quit\0\0\x03\xea\x7f\xff\xff\xff\xff\xff\xff\xff", 20));
    // Four numbers in the same byte order: 1, 100, 2 and 200.
    EXPECT_EQ(Contents(app->GetResource(FourCC("STRi"), 300)), std::string("\0\0\0\1\0\0\0\x64\0\0\0\2\0\0\0\xc8", 16));
    // A window template: bounds, definition id, visible, close box,
    // reference word, then the title in Mac Roman.
    EXPECT_EQ(Contents(app->GetResource(FourCC("WIND"), 128)),
              std::string("\0\x28\0\x14\0\xf0\x01\xa4\0\x08\0\0\0\x01\x80\0\0\x01\x08" "Caf\x8E map", 27));
    // The program's resources are opened for reading, which takes no lock.
    EXPECT_FALSE(app->HasWriteLock());
}

// A refused source must do three things: exit with 1, name its cause on standard error, and leave
// the program's bytes as they were.
TEST(XBundleProgram, PackingRefusesBadSourcesAndReplacesAnEarlierImage) {
    tqtest::TempDir dir;
    const std::string program = dir.File("program");
    const std::string original(1000, 'P');
    struct Case {
        const char* file;
        const char* message;
    };
    // Several cases sit just past a limit: 32768 for a signed 16-bit number, 0x100000000 for 32
    // bits, a title of 256 bytes where 255 fit. 40000 is a number too, but over 32767.
    const Case cases[] = {
        {"TEXT/abc", "must begin with a 16-bit number"},
        {"TEXT/40000 big", "must begin with a 16-bit number"},
        {"TOOLONG/1", "four bytes"},
        {"MENu/1.longs", "not a 32-bit number"},
        {"STR#/1.strs", "not UTF-8"},
        {"TEXT/1.text", "not UTF-8"},
        {"WIND/1.wind", "without bounds"},
        {"WIND/2.wind", "not a 16-bit number: \"32768\""},
        {"WIND/3.wind", "takes 4 number(s)"},
        {"WIND/4.wind", "an unknown field size"},
        {"WIND/5.wind", "the field proc twice"},
        {"WIND/6.wind", "not a 32-bit number"},
        {"WIND/7.wind", "a title longer than 255 bytes"},
        {"DITL/1.ditl", "malformed item list"},
        {"DLOG/1.dlog", "malformed dialog template"},
    };
    // Sources that must be readable text with one mistake in it. Files not listed here get their
    // content from the fallback in the loop.
    const std::map<std::string, std::string> windowSources = {
        {"WIND/1.wind", "proc 8\ntitle No bounds\n"},
        {"WIND/2.wind", "bounds 0 0 32768 10\n"},
        {"WIND/3.wind", "bounds 0 0 10\n"},
        {"WIND/4.wind", "bounds 0 0 10 10\nsize 3\n"},
        {"WIND/5.wind", "bounds 0 0 10 10\nproc 8\nproc 4\n"},
        {"WIND/6.wind", "bounds 0 0 10 10\nrefcon 0x100000000\n"},
        {"WIND/7.wind", "bounds 0 0 10 10\ntitle " + std::string(256, 'x') + "\n"},
        {"DITL/1.ditl", "button 0 0 20 80 : OK#100\nknob 0 0 1 1\n"},
        {"DLOG/1.dlog", "bounds 0 0 10 10\n"},
    };
    for (const Case& c : cases) {
        // Each case has a folder of its own, so the message can only come from its one bad file.
        tqtest::TempDir sources;
        std::string path = sources.File(c.file);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        auto window = windowSources.find(c.file);
        // The fallback for a longs file is "12 0x1g", whose second number holds the non-hex digit
        // g. Other files get the bytes FF FE, which can never be UTF-8; where the name or type is
        // at fault, the expected message shows that this was reported instead.
        tqtest::WriteFileBytes(path, window != windowSources.end()                          ? window->second
                                     : std::string(c.file).find("longs") != std::string::npos ? "12 0x1g"
                                                                                               : "\xff\xfe");
        tqtest::WriteFileBytes(program, original);
        auto [status, errors] = Pack(sources.Path(), program);
        EXPECT_EQ(status, 1) << c.file;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.file << ": " << errors;
        EXPECT_EQ(tqtest::ReadFileBytes(program), original) << c.file;
    }
    {
        tqtest::TempDir sources;
        std::filesystem::create_directories(sources.File("TEXT"));
        // "1 a" and "1.longs" differ in name and ending, but both claim number 1 of type TEXT.
        tqtest::WriteFileBytes(sources.File("TEXT/1 a"), "one");
        tqtest::WriteFileBytes(sources.File("TEXT/1.longs"), "1");
        tqtest::WriteFileBytes(program, original);
        auto [status, errors] = Pack(sources.Path(), program);
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find("two resources of one type with the number 1"), std::string::npos) << errors;
    }

    // Two folders make one image: a type may sit in both, a type and
    // number only in one.
    {
        tqtest::TempDir more;
        std::filesystem::create_directories(more.File("TEXT"));
        std::filesystem::create_directories(more.File("Maps"));
        // TEXT also exists in the first folder, where 7 is not taken, while Maps comes from this
        // folder alone.
        tqtest::WriteFileBytes(more.File("TEXT/7 built"), "made by the build");
        tqtest::WriteFileBytes(more.File("Maps/128 Sample Map"), "map");
        tqtest::WriteFileBytes(program, original);
        ASSERT_EQ(Pack(kFolder + "' '" + more.Path(), program).first, 0);
        EXPECT_EQ(tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/ResPack_oracle.py '" + kFolder + "' '" + more.Path() +
                                    "' " + program),
                  "ok\n");
        // The first folder already has a TEXT 6, so the clash arises only across the two folders.
        tqtest::WriteFileBytes(more.File("TEXT/6 again"), "six");
        // The program still carries the image packed above; it is reset so that the last
        // comparison can show the refused run wrote nothing.
        tqtest::WriteFileBytes(program, original);
        auto [status, errors] = Pack(kFolder + "' '" + more.Path(), program);
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find("two resources of one type with the number 6"), std::string::npos) << errors;
        EXPECT_EQ(tqtest::ReadFileBytes(program), original);
    }

    // Packing again replaces the image instead of stacking a second one.
    tqtest::WriteFileBytes(program, original);
    ASSERT_EQ(Pack(kFolder, program).first, 0);
    const std::string once = tqtest::ReadFileBytes(program);
    ASSERT_EQ(Pack(kFolder, program).first, 0);
    // Equal bytes show both that the old image was removed first and that the same sources pack to
    // the same image.
    EXPECT_EQ(tqtest::ReadFileBytes(program), once);
    // The image is only appended: the first 1000 bytes are still the program's own.
    EXPECT_EQ(once.substr(0, original.size()), original);
    EXPECT_EQ(tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/ResPack_oracle.py '" + kFolder + "' " + program), "ok\n");
}
