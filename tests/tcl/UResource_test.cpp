// Services over the program's own resources (appended to this test program
// from data/AppResources by the build), and packing folders into resource
// files and back.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CResFile.h"
#include "TestSupport.h"
#include "UResource.h"
#include "XMemory.h"

namespace {

// A null handle gives a marker text, so a missing resource shows as a failed comparison and not as
// a crash.
std::string ResourceText(Handle h) { return h ? std::string(*h, size_t(XGetHandleSize(h))) : "<none>"; }

// Sorted, because a directory iterator gives no fixed order. Sub-folders and names starting with a
// dot are listed too, so stray output shows up.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr ResType kWeb = FourCC("WEBf");

}  // namespace

TEST(UResource, ResourcesByTypeNumberAndName) {
    // The typed getters must find the same resources as the general one.
    EXPECT_EQ(ResourceText(UResource::GetResource(FourCC("TEXT"), 1)), "text");
    EXPECT_EQ(ResourceText(UResource::GetTEXTResource(1)), "text");
    EXPECT_EQ(ResourceText(UResource::GetSTYLResource(1)), "style");
    EXPECT_EQ(ResourceText(UResource::GetDLOGResource(1)), "dialog");
    EXPECT_EQ(ResourceText(UResource::GetDITLResource(1)), "items");
    // A number that isn't there gives null and no error is raised.
    EXPECT_EQ(UResource::GetTEXTResource(2), nullptr);
    Handle page = UResource::GetResourceByName(kWeb, "index.html"_p);
    EXPECT_EQ(ResourceText(page), "<html></html>");
    // Names are matched with their case.
    EXPECT_EQ(UResource::GetResourceByName(kWeb, "INDEX.HTML"_p), nullptr);

    Str255 name;
    // Goes the other way, from a handle the file gave out back to its name; 0 means found.
    EXPECT_EQ(UResource::LookupResourceName(page, name), 0);
    EXPECT_EQ(tqtest::P(name), "index.html");
    // An unnamed resource is still found. The buffer held index.html before, so the empty result
    // shows that it was cleared.
    EXPECT_EQ(UResource::LookupResourceName(UResource::GetResource(kWeb, 3), name), 0);
    EXPECT_EQ(tqtest::P(name), "");
    // A handle that no resource file gave out: the name lookup returns an error, while release and
    // detach assert. It stays the test's own to dispose.
    Handle stranger = XNewHandle(1);
    EXPECT_EQ(UResource::LookupResourceName(stranger, name), XBundle::kErrResNotFound);
    EXPECT_ASSERTION(UResource::ReleaseResource(stranger), "success");
    EXPECT_ASSERTION(UResource::DetachResource(stranger), "success");
    XDisposeHandle(stranger);

    // A detached resource is the caller's; the file loads a new one.
    Handle text = UResource::GetTEXTResource(1);
    UResource::DetachResource(text);
    // Compared while the detached handle still exists; once it was disposed, a new one might be
    // given the same address.
    EXPECT_NE(UResource::GetTEXTResource(1), text);
    XDisposeHandle(text);
    UResource::ReleaseResource(UResource::GetTEXTResource(1));
}

TEST(UResource, StringListsMappingsAndMenuValues) {
    EXPECT_EQ(UResource::GetIndStringCount(128), 2);
    EXPECT_EQ(UResource::GetIndStringCount(129), 0);
    Str255 text;
    UResource::GetIndString(text, 128, 2);
    EXPECT_EQ(tqtest::P(text), "beta");
    // The list has two strings, so index 3 is past its end. The text still held beta, and it must
    // come back empty.
    UResource::GetIndString(text, 128, 3);
    EXPECT_EQ(tqtest::P(text), "");

    SInt32 value = 0;
    const std::pair<SInt32, SInt32> pairs[] = {{1, 100}, {2, 200}, {-7, 0x7fffffff}};
    for (const auto& [key, expected] : pairs) {
        EXPECT_TRUE(UResource::TCLGetIndMapping(&value, 300, key)) << key;
        EXPECT_EQ(value, expected);
    }
    // A key that isn't in the list leaves the value alone, so callers can put a default there
    // first.
    value = 5;
    EXPECT_FALSE(UResource::TCLGetIndMapping(&value, 300, 100));
    EXPECT_EQ(value, 5);
    // A list that can't be found is an assertion and not a plain FALSE.
    EXPECT_ASSERTION(UResource::TCLGetIndMapping(&value, 301, 1), "resH");

    const struct {
        SInt16 item;
        Boolean found;
        SInt32 value;
    } items[] = {{0, FALSE, 0}, {1, TRUE, 1000}, {3, TRUE, 1002}, {4, FALSE, 0}, {-1, FALSE, 0}};
    // Items count from one and list 500 holds three values. Unlike the key lookup above, a miss
    // here writes 0 over the 77.
    for (const auto& c : items) {
        value = 77;
        EXPECT_EQ(UResource::TCLMenuItemToValue(500, c.item, &value), c.found) << c.item;
        EXPECT_EQ(value, c.value) << c.item;
    }
    // No value list for this menu gives FALSE without an assertion.
    EXPECT_FALSE(UResource::TCLMenuItemToValue(501, 1, &value));
    SInt16 item = 9;
    // The reverse search: 1000 belongs to item 1, so 1001 gives item 2.
    EXPECT_TRUE(UResource::TCLMenuValueToItem(500, 1001, &item));
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(UResource::TCLMenuValueToItem(500, 999, &item));

    // No menus here: every item text is empty.
    text[0] = 4;
    // The first byte is the string's length; it must be set to 0 even though the call returns
    // FALSE, or the caller would read four stale characters.
    EXPECT_FALSE(UResource::TCLMenuItemToText(500, 1, text));
    EXPECT_EQ(text[0], 0);
    text[0] = 4;
    EXPECT_FALSE(UResource::TCLMenuValueToText(500, 999, text));
    EXPECT_EQ(text[0], 0);
}

TEST(UResource, MutableTemplatesAreCachedUntilReleased) {
    Handle window = UResource::GetMutableWindowResource(128);
    EXPECT_EQ(ResourceText(window), "window template");
    (*window)[0] = 'W';
    // A second call gives the same handle, so an edit made through one caller is seen by the next.
    EXPECT_EQ(UResource::GetMutableWindowResource(128), window);
    // The general getter shares its copies with the typed ones.
    EXPECT_EQ(ResourceText(UResource::GetMutableResource(FourCC("WIND"), 128)), "Window template");
    // The copy is the caller's: the file's own stays as it was.
    EXPECT_EQ(ResourceText(UResource::GetResource(FourCC("WIND"), 128)), "window template");
    // Throws the edit away with the copy, and the next request starts from the file's own bytes.
    UResource::ReleaseMutableResource(window);
    Handle again = UResource::GetMutableWindowResource(128);
    EXPECT_EQ(ResourceText(again), "window template");  // a new copy
    UResource::ReleaseMutableResource(again);

    EXPECT_EQ(ResourceText(UResource::GetMutableControlResource(129)), "control");
    UResource::ReleaseMutableResource(UResource::GetMutableControlResource(129));
    // The getters for mutable copies throw when nothing is found, so their callers need no null
    // check.
    EXPECT_XTHROW(UResource::GetMutableControlResource(130), XBundle::kErrResNotFound);
    EXPECT_XTHROW(UResource::GetMutableWindowResource(1), XBundle::kErrResNotFound);
    EXPECT_XTHROW(UResource::GetMutableResource(FourCC("NONE"), 1), kErrResNotFound);
    EXPECT_ASSERTION(UResource::ReleaseMutableResource(nullptr), "theResource");
}

TEST(UResource, WalksOverTheResourcesOfAType) {
    std::vector<std::string> seen;
    // Captures nothing, so that it can be passed as a plain function; the list to fill travels in
    // through refCon.
    auto collect = [](Handle h, void* refCon) { static_cast<std::vector<std::string>*>(refCon)->push_back(ResourceText(h)); };
    UResource::DoForAppResources1(kWeb, collect, &seen);
    // In the order of the walk. The empty text is a resource of size zero, which is visited like
    // the others.
    const std::vector<std::string> all = {"<html></html>", "p {}", "unnamed", "", "dots", "dot"};
    EXPECT_EQ(seen, all);
    // The second walk would otherwise append to the first one's results.
    seen.clear();
    UResource::DoForAllResources1(kWeb, collect, &seen);
    EXPECT_EQ(seen, all);

    auto isEmpty = [](Handle h, void*) -> Boolean { return XGetHandleSize(h) == 0; };
    // Returns the handle of a resource the test function accepts, and null if it accepts none.
    Handle found = UResource::FindAppResource1(kWeb, isEmpty, nullptr);
    ASSERT_NE(found, nullptr);
    Str255 name;
    UResource::LookupResourceName(found, name);
    // The contents are empty, so only the name can tell which resource was found.
    EXPECT_EQ(tqtest::P(name), "empty.txt");
    EXPECT_EQ(UResource::FindAppResource1(kWeb, [](Handle, void*) -> Boolean { return FALSE; }, nullptr), nullptr);
}

TEST(UResource, ExpandingTheProgramsResourcesNeverOverwritesAndRefusesNonNames) {
    tqtest::TempDir dir;
    XFile folder(dir.Path().c_str());
    tqtest::WriteFileBytes(dir.File("style.css"), "mine");
    // An old time stamp, so that any rewrite would show.
    std::filesystem::last_write_time(dir.File("style.css"), std::filesystem::file_time_type{});
    // Read back and not taken from the value just set, since a file system may round the time it
    // stores.
    const auto stamp = std::filesystem::last_write_time(dir.File("style.css"));
    // Gathers the log text, so it must exist before the resources are expanded.
    tqtest::CapturingDebug debug;
    UResource::ExpandIntoDirectory(kWeb, &folder);
    EXPECT_EQ(std::filesystem::last_write_time(dir.File("style.css")), stamp);
    // Three files from six resources: one has no name and two are named . and .. and are refused.
    // The file that was there keeps both its content and its time.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"empty.txt", "index.html", "style.css"}));
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("index.html")), "<html></html>");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("empty.txt")), "");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("style.css")), "mine");
    EXPECT_NE(debug.itsText.find("refused the resource name \"..\""), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("refused the resource name \".\""), std::string::npos);
    // The parent folder got nothing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "dots"));

    // Errors end the walk and are logged, never thrown.
    debug.itsText.clear();
    XFile missing(dir.File("no/such/folder").c_str());
    UResource::ExpandIntoDirectory(kWeb, &missing);
    // Error 2 is ENOENT, as the folder doesn't exist. The logged line ends in a carriage return.
    EXPECT_NE(debug.itsText.find("An error occurred trying to expand internal resources. err = 2\r"),
              std::string::npos)
        << debug.itsText;
}

// Packs a folder, checks each resource against its file, unpacks into a second folder and compares
// the two. The files include an empty one, one with all 256 byte values and a name with blanks and
// a non-ASCII letter.
TEST(UResource, PackingAFolderAndUnpackingItGiveTheSameFiles) {
    tqtest::TempDir dir;
    const std::string source = dir.File("source");
    std::filesystem::create_directories(source + "/sub");
    tqtest::WriteFileBytes(source + "/a", "first file\n");
    tqtest::WriteFileBytes(source + "/b", "");
    // Holds zero, carriage return and newline among the rest, so any text conversion or stop at a
    // zero would show.
    std::string everyByte;
    for (int i = 0; i < 256; ++i) everyByte.push_back(char(i));
    tqtest::WriteFileBytes(source + "/c", everyByte);
    tqtest::WriteFileBytes(source + "/name with spaces \xc3\xa9.txt", "x");
    // Not stored: a sub-folder, an invisible file and a symbolic link.
    tqtest::WriteFileBytes(source + "/sub/inner", "inner");
    tqtest::WriteFileBytes(source + "/.hidden", "hidden");
    // The link leads to a regular file in the same folder, so following it would add a fifth
    // resource.
    ASSERT_EQ(symlink("a", (source + "/link").c_str()), 0);

    XFile folder(source.c_str());
    XFile resFile(dir.File("packed.rsrc").c_str());
    UResource::FlattenDirectory(&folder, kWeb, &resFile, FourCC("R*ch"), FourCC("rsrc"));

    // Numbered from 128 in the order the folder lists its files.
    std::string order = tqtest::RunOracle(
        "python3 -c \"import os, sys\nfor n in os.listdir(sys.argv[1]):\n"
        "    p = os.path.join(sys.argv[1], n)\n"
        "    if os.path.isfile(p) and not os.path.islink(p) and not n.startswith('.'): print(n)\" '" +
        source + "'");
    CResFile* packed = CResFile::OpenInputFile(&resFile);
    // Of the seven entries only a, b, c and the name with spaces are stored.
    EXPECT_EQ(packed->CountResources(kWeb), 4);
    std::istringstream names(order);
    std::string expected;
    SInt16 id = 128;
    // The listing is unsorted, as the folder gives it, so the numbers are checked against the same
    // order. The index starts at one and the id at 128, and both move together.
    for (SInt16 index = 1; std::getline(names, expected); ++index, ++id) {
        Str255 name;
        EXPECT_EQ(packed->GetIndResourceID(kWeb, index, name), id);
        EXPECT_EQ(tqtest::P(name), expected);
        Handle data = packed->GetResource(kWeb, id);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(ResourceText(data), tqtest::ReadFileBytes(source + "/" + expected));
        // The data handle is the test's to dispose here.
        XDisposeHandle(data);
    }
    // 128 plus four names, which also shows that the loop did run over all of them.
    EXPECT_EQ(id, 132);
    CObject::ForgetCObject(&packed);

    // Takes away what was not stored, so that the recursive comparison sees only the files that
    // should match.
    std::filesystem::remove_all(source + "/sub");
    std::filesystem::remove(source + "/.hidden");
    std::filesystem::remove(source + "/link");
    const std::string copy = dir.File("copy");
    std::filesystem::create_directory(copy);
    XFile target(copy.c_str());
    UResource::ExpandIntoDirectory(&resFile, kWeb, &target);
    // diff prints nothing and succeeds when the folders are equal, so same is the whole output.
    EXPECT_EQ(tqtest::RunOracle("diff -r '" + source + "' '" + copy + "' && echo same"), "same\n");

    // Unpacking again changes nothing, not even a file changed since.
    tqtest::WriteFileBytes(copy + "/a", "changed");
    // An existing file is left alone even when its content differs from the resource.
    UResource::ExpandIntoDirectory(&resFile, kWeb, &target);
    EXPECT_EQ(tqtest::ReadFileBytes(copy + "/a"), "changed");
}

TEST(UResource, UnpackingAResourceFileRefusesNamesThatAreNoFileNames) {
    tqtest::TempDir dir;
    // The target lies inside the temporary folder, so a name leading upwards would leave its file
    // where the listing below finds it.
    std::filesystem::create_directory(dir.File("out"));
    XFile resFile(dir.File("r").c_str());
    {
        // The block ends the bundle's life before the file is unpacked.
        XBundle bundle(&resFile);
        // Only the first is a plain file name. The others hold a slash, name the folder itself or
        // its parent, or are empty.
        const std::pair<const char*, const char*> entries[] = {
            {"ok", "fine"}, {"a/b", "slash"}, {"../up", "escape"}, {".", "dot"}, {"..", "dots"}, {"", "unnamed"}};
        SInt16 id = 1;
        for (const auto& [name, data] : entries)
            bundle.AddResource(XNewHandle(data, SInt32(strlen(data))), kWeb, id++, tqtest::MakeP(name).data());
    }
    XFile out(dir.File("out").c_str());
    UResource::ExpandIntoDirectory(&resFile, kWeb, &out);
    EXPECT_EQ(Listing(dir.File("out")), std::vector<std::string>{"ok"});
    // Next to the target there is only the resource file, so ../up wrote nothing.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"out", "r"}));

    // A missing resource file is an error passed on.
    XFile missing(dir.File("missing").c_str());
    // This form throws on a file it can't open, while the one for the program's own resources only
    // logs its errors.
    EXPECT_XTHROW(UResource::ExpandIntoDirectory(&missing, kWeb, &out), ENOENT);
}
