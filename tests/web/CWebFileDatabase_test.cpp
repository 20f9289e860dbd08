// The web folders over a settings folder of the test's own: the built-in
// files, the operator's "Web Pages" over them, directives, links from
// quoted titles, MIME types, large files and what is never loaded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CWebFile.h"
#include "CWebFileDatabase.h"
#include "CWebDispatcher.h"
#include "CWebFileList.h"
#include "support/SettingsFolder.h"
#include "support/WebWorld.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Folds the three outcomes of a lookup into one string, so that a test can compare any of them
// with one EXPECT_EQ and never dereferences a null: no such file gives "<missing>", a file held in
// memory gives a copy of its contents, and a file that is found but has no data in memory gives
// "<on disk>".
std::string Data(CWebFileDatabase* db, const char* folder, const char* name) {
    // The two MakeP results are temporaries that live until the end of this statement, so their
    // data() pointers are good for the call and must not be kept beyond it.
    CWebFile* file = db->FindWebFile(MakeP(folder).data(), MakeP(name).data());
    if (file == nullptr) return "<missing>";
    return file->GetData() != nullptr ? *file->GetData() : "<on disk>";
}

}  // namespace

TEST(CWebFileDatabase, TheFirstStartMakesWebPagesAndLoadsItAtOnce) {
    // Declared before the database, so the folder still exists when Dispose runs at the end.
    tqtest::SettingsFolder folder;
    CWebFileDatabase* db = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    EXPECT_TRUE(tqtest::PathExists(folder.Item("Web Pages/~GuestHTML/!forbidden.html")));
    EXPECT_TRUE(tqtest::PathExists(folder.Item("Web Pages/~GuestImages/!status_okay.gif")));
    // The MIME table of the new folder is in force already.
    Str255 type;
    Boolean binary = FALSE;
    EXPECT_TRUE(db->LookupMimeType("WML"_p, type, &binary));
    EXPECT_EQ(P(type), "text/vnd.wap.wml");
    EXPECT_FALSE(binary);
    // The flag goes in as FALSE from the lookup before, so TRUE here must have been written by
    // this call.
    EXPECT_TRUE(db->LookupMimeType("ico"_p, type, &binary));
    EXPECT_TRUE(binary);
    EXPECT_TRUE(db->HasRootFile("favicon.ico"_p));
    EXPECT_TRUE(db->HasGuestIndexFile());
    // Directive lines are gone from what was loaded.
    EXPECT_EQ(Data(db, "guest", "!forbidden.html").find("#title"), std::string::npos);
    Str255 path;
    // The beginning of a name is enough: "!status_ok" has neither its last letters nor the
    // extension, yet it gives the full URL path of "!status_okay.gif".
    EXPECT_TRUE(db->LookupImagePath("!status_ok"_p, path));
    EXPECT_EQ(P(path), "/~image/!status_okay.gif");
    db->Dispose();
}

TEST(CWebFileDatabase, OperatorFilesDirectivesLinksAndTypes) {
    tqtest::SettingsFolder folder;
    std::string pages = folder.Item("Web Pages");
    // "Web Pages" and its folders are made before the database, because the constructor loads
    // whatever stands there; a file written after it would need a reload.
    ASSERT_EQ(tqtest::RunProgram({"mkdir", "-p", pages + "/~GuestHTML/nested", pages + "/guest", pages + "/Ops"}), 0);
    // Versions: none beats the built-in 1.0, 0.9 loses to it, 2.0 beats it.
    tqtest::WriteFileBytes(pages + "/~GuestHTML/!bad_password.html", "<P>mine, no version</P>\n");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/!forbidden.html", "#version \"0.9\"\n<P>old</P>\n");
    // Also shows that a directive's name may be in upper case and that a version without a minor
    // part, "2", ranks above 1.0.
    tqtest::WriteFileBytes(pages + "/~GuestHTML/!unauthorized.html", "#VERSION \"2\"\n<P>newer</P>\n");
    // One page holds the edge cases of directives: blanks before "#", a tab before the value, and
    // quotes inside it, where the value runs to the last quote of the line. An unknown directive
    // is dropped, but "# not a directive" stays as text because a blank follows the "#". The last
    // line tries a known title, the same title inside a tag, escaped quotes and an unknown title.
    tqtest::WriteFileBytes(pages + "/~GuestHTML/page.html",
                           "  #TITLE\t\"Mine \"quoted\" here\"\n"
                           "#unknown_thing \"x\"\n"
                           "# not a directive\n"
                           "#alt_title \"Other\"\n"
                           "#template \"none\"\n"
                           "#target \"MAIN\"\n"
                           "See \"Guest Index\" and <A TITLE=\"Guest Index\">x</A>, \\\"kept\\\", \"nothing\".\n");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/go.html", "#redirect \"page.html\"\nignored\n");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/.hidden.html", "hidden");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/nested/deep.html", "deep");
    ASSERT_EQ(symlink("/etc/passwd", (pages + "/~GuestHTML/passwd.html").c_str()), 0);
    // A folder named like a built-in one, but without the "~", is loaded as "(guest)" and so stays
    // apart from the built-in "guest".
    tqtest::WriteFileBytes(pages + "/guest/x.html", "in parentheses");
    tqtest::WriteFileBytes(pages + "/Ops/link.html", "Go \"Other\".\n");
    // The table accepts blanks before an entry and a tab or a comma after the extension; the line
    // that begins with "#" must give no type for "x".
    tqtest::WriteFileBytes(pages + "/mimetypes", "  css\ttext/css\npdf, application/pdf\n#x y\n");
    // A file of the settings folder, outside "Web Pages", and hard links to
    // it from three of its folders.
    const std::string secret = folder.Item("secret.txt");
    tqtest::WriteFileBytes(secret, "secret");
    // Unlike the symbolic link above, a hard link looks like a regular file, so a check of the
    // file type alone would let these through.
    for (const char* name : {"/~GuestHTML/hard.html", "/Ops/hard.html", "/hard.txt"})
        ASSERT_EQ(link(secret.c_str(), (pages + name).c_str()), 0) << name;
    // The same 20,000 bytes go under two extensions: the PDF is left on disk while the HTML page
    // is loaded, so size alone does not decide.
    std::string big(20000, 'x');
    tqtest::WriteFileBytes(pages + "/~GuestHTML/big.pdf", big);
    tqtest::WriteFileBytes(pages + "/~GuestHTML/big.html", big);
    CWebFileDatabase* db = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);

    EXPECT_EQ(Data(db, "guest", "!bad_password.html"), "<P>mine, no version</P>\n");
    EXPECT_NE(Data(db, "guest", "!forbidden.html").find("Your computer may not"), std::string::npos);
    EXPECT_EQ(Data(db, "guest", "!unauthorized.html"), "<P>newer</P>\n");

    CWebFile* page = db->FindWebFile("guest"_p, "PAGE.HTML"_p);
    ASSERT_NE(page, nullptr);
    Str255 title;
    page->GetPageTitle(title);
    EXPECT_EQ(P(title), "Mine \"quoted\" here");
    // The alternative title counts as a title of the page too, and case does not matter.
    EXPECT_TRUE(page->EqualsPageTitle("other"_p));
    EXPECT_TRUE(page->IsTargetMain());
    EXPECT_EQ(page->GetTemplateFile(), nullptr);
    // The link is the bare "index.html" because both pages are in the guest folder; the link from
    // Ops below needs the full "/~guest/" path, and carries target="main" from the linked page's
    // own #target line. ${ATTR} is still unfilled in the loaded data.
    EXPECT_EQ(*page->GetData(),
              "# not a directive\n"
              "See <A${ATTR}HREF=\"index.html\">Guest Index</A> and <A TITLE=\"Guest Index\">x</A>, \"kept\", "
              "\"nothing\".\n");
    // A title found only among the guest pages links there.
    EXPECT_EQ(Data(db, "Ops", "link.html"), "Go <A${ATTR}HREF=\"/~guest/page.html\" target=\"main\">Other</A>.\n");
    // A redirect serves the other file; pages have the guest template.
    WebResource r;
    // The title is that of page.html, so the redirect is followed within this one call.
    ASSERT_TRUE(db->ObtainWebResource("guest"_p, "go.html"_p, &r));
    EXPECT_EQ(P(r.title), "Mine \"quoted\" here");
    ASSERT_TRUE(db->ObtainWebResource("guest"_p, "!bad_password.html"_p, &r));
    ASSERT_NE(r.templateData, nullptr);
    EXPECT_NE(r.templateData->find("${BODYTEXT}"), std::string::npos);

    for (const char* name : {".hidden.html", "deep.html", "passwd.html", "hard.html"})
        EXPECT_EQ(Data(db, "guest", name), "<missing>") << name;
    EXPECT_EQ(Data(db, "Ops", "hard.html"), "<missing>");
    EXPECT_EQ(Data(db, "", "hard.txt"), "<missing>");
    EXPECT_TRUE(db->HasWebFolder("(guest)"_p));
    EXPECT_EQ(Data(db, "(guest)", "x.html"), "in parentheses");
    EXPECT_EQ(Data(db, "guest", "big.pdf"), "<on disk>");
    EXPECT_EQ(Data(db, "guest", "big.html"), big);

    Str255 type;
    // Starts as TRUE so that the FALSE expected for CSS can only come from the lookup.
    Boolean binary = TRUE;
    ASSERT_TRUE(db->LookupMimeType("CSS"_p, type, &binary));
    EXPECT_EQ(P(type), "text/css");
    EXPECT_FALSE(binary);
    ASSERT_TRUE(db->LookupMimeType("pdf"_p, type, &binary));
    EXPECT_TRUE(binary);
    EXPECT_FALSE(db->LookupMimeType("wml"_p, type, &binary));  // the operator's table replaces the sample
    EXPECT_FALSE(db->LookupMimeType("x"_p, type, &binary));
    db->Dispose();
}

TEST(CWebFileDatabase, TheInstallCacheCarriesWebPages) {
    tqtest::SettingsFolder folder;
    // The program seems to live in a folder of the test's own (the cache
    // goes beside it) while its resources stay those of this program.
    std::string saved = XGetApplicationName(FALSE);
    std::string bin = folder.Scratch("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(symlink(saved.c_str(), (bin + "/topowatcherd").c_str()), 0);
    // Sets the program's name for the whole process, through the same argument parsing a start
    // uses. The test must put the saved name back at its end, or later tests would run under the
    // scratch path.
    auto setProgram = [](const std::string& path) {
        const char* argv[] = {path.c_str(), nullptr};
        XPlatformParseArguments(1, argv);
    };
    setProgram(bin + "/topowatcherd");
    CWebFileDatabase* db = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    std::string pages = folder.Item("Web Pages");
    // The directive line tells the two forms apart: the loaded page lacks it, while the file
    // unpacked to disk must still have it.
    const std::string cached = "#title \"Cached\"\n<P>from the cache</P>\n";
    tqtest::WriteFileBytes(pages + "/~GuestHTML/cached.html", cached);
    tqtest::WriteFileBytes(pages + "/~GuestHTML/!forbidden.html", "<P>packed, no version</P>\n");
    tqtest::WriteFileBytes(pages + "/~AdminHTML/ops.html", "ops");
    tqtest::WriteFileBytes(pages + "/extra.txt", "top level");
    ASSERT_EQ(symlink("/etc/passwd", (pages + "/~GuestHTML/passwd.html").c_str()), 0);
    // A real folder is swapped for a symbolic link to /etc, to show that packing does not descend
    // through a linked folder.
    tqtest::RunOracle("rm -r '" + pages + "/~GuestImages'");
    ASSERT_EQ(symlink("/etc", (pages + "/~GuestImages").c_str()), 0);
    db->CompressExternalWebFiles();
    std::string cache = bin + "/Topowatcher Install Cache";
    ASSERT_TRUE(tqtest::PathExists(cache));

    // A settings folder without "Web Pages": the cache loads after the
    // built-in files (its unversioned page beats the built-in one) and
    // before the new folder, which holds the built-in files only.
    tqtest::RunOracle("rm -r '" + pages + "'");
    // With the folder gone, the reload has to make it again as a first start does, and take the
    // operator's pages from the cache.
    db->ReloadWebFiles();
    EXPECT_EQ(Data(db, "guest", "cached.html"), "<P>from the cache</P>\n");
    EXPECT_EQ(Data(db, "guest", "!forbidden.html"), "<P>packed, no version</P>\n");
    EXPECT_EQ(Data(db, "admin", "ops.html"), "ops");
    EXPECT_EQ(Data(db, "guest", "passwd.html"), "<missing>");
    // Pages from the cache are served without being written to the new folder; only the unpacking
    // below puts them on disk.
    EXPECT_FALSE(tqtest::PathExists(pages + "/~GuestHTML/cached.html"));
    EXPECT_TRUE(tqtest::PathExists(pages + "/~GuestHTML/!forbidden.html"));

    // Unpacking the cache puts the folder aside and makes it again from
    // the cache, byte for byte; the links were never packed.
    tqtest::WriteFileBytes(pages + "/mine.txt", "kept aside");
    XFile cacheFile(cache.c_str());
    db->ExpandExternalWebFiles(&cacheFile);
    EXPECT_EQ(tqtest::ReadFileBytes(pages + "/~GuestHTML/cached.html"), cached);
    EXPECT_EQ(tqtest::ReadFileBytes(pages + "/~AdminHTML/ops.html"), "ops");
    EXPECT_EQ(tqtest::ReadFileBytes(pages + "/extra.txt"), "top level");
    EXPECT_TRUE(tqtest::PathExists(pages + "/mimetypes"));
    EXPECT_FALSE(tqtest::PathExists(pages + "/~GuestHTML/passwd.html"));
    // The -A makes names with a leading dot count too, so nothing at all from /etc has come
    // through.
    EXPECT_EQ(tqtest::RunOracle("ls -A '" + pages + "/~GuestImages' | wc -l"), "0\n");
    EXPECT_FALSE(tqtest::PathExists(pages + "/mine.txt"));
    EXPECT_EQ(tqtest::RunOracle("ls '" + folder.Item("") + "' | grep -c 'Web Pages'"), "2\n");
    // The pattern ?* asks for at least one more character after "Web Pages", so it matches the
    // folder put aside and not the new one.
    EXPECT_EQ(tqtest::RunOracle("cat '" + folder.Item("") + "'/Web\\ Pages?*/mine.txt"), "kept aside");
    db->Dispose();
    setProgram(saved);
}

TEST(UWebURL, EscapesAndPaths) {
    struct Escape {
        std::string in, escaped, ascii;
    } escapes[] = {
        {"Main Map", "Main%20Map", "Main%20Map"},
        {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e", "a%2Fb%3Fc%3Dd%26e"},
        {"caf\x8E", "caf%8E", "caf\x8E"},
        {"\t\r\n~%", "%09%0D%0A%7E%25", "%09%0D%0A%7E%25"},
    };
    // The two functions differ only above "~": byte 0x8E becomes "%8E" in the first and stays one
    // byte in the second.
    for (const Escape& e : escapes) {
        Str255 out;
        CWebDispatcher::EscapeStr(MakeP(e.in).data(), out);
        EXPECT_EQ(P(out), e.escaped);
        CWebDispatcher::EscapeAsciiStr(MakeP(e.in).data(), out);
        EXPECT_EQ(P(out), e.ascii);
    }
    // Every byte: the reserved characters, control bytes and DEL always
    // escaped, bytes above "~" only by EscapeStr; for a whole URL only
    // what may not stand in one (the separators and "%" stay).
    const std::string reserved = " <>#%{}|\\^~[];/?:@=&\"'`", unsafe = "\"<>\\^`{|}#";
    for (int c = 1; c < 256; c++) {
        // A Str255 holds its length in byte 0, so this is a string of one character. Each result
        // below is then 3 long when the byte was escaped as "%XX" and 1 when it was kept.
        Str255 one = {1, UInt8(c)}, all, ascii, url;
        CWebDispatcher::EscapeStr(one, all);
        CWebDispatcher::EscapeAsciiStr(one, ascii);
        CWebDispatcher::EscapeURL(one, url);
        Boolean always = c < 32 || c == 127 || reserved.find(char(c)) != std::string::npos;
        EXPECT_EQ(all[0], always || c > 126 ? 3 : 1) << c;
        EXPECT_EQ(ascii[0], always ? 3 : 1) << c;
        EXPECT_EQ(url[0], c <= 32 || c >= 127 || unsafe.find(char(c)) != std::string::npos ? 3 : 1) << c;
    }
    Str255 url;
    // The "%20" must not turn into "%2520": EscapeURL takes a URL whose parts may be escaped
    // already.
    CWebDispatcher::EscapeURL("http://h\xE9:81/Main%20Map/a\rb?x=\"1\""_p, url);
    EXPECT_EQ(P(url), "http://h%E9:81/Main%20Map/a%0Db?x=%221%22");
    Str255 cut;
    // 200 blanks would need 600 bytes; the result stops at 255, which 85 escapes of 3 bytes fill
    // exactly.
    CWebDispatcher::EscapeStr(MakeP(std::string(200, ' ')).data(), cut);
    EXPECT_EQ(cut[0], 255);  // 85 whole escapes
    struct Unescape {
        std::string in, out;
    } unescapes[] = {{"%41", "A"}, {"x%4", "x%4"}, {"%G1", "%G1"}, {"%00", "%00"}, {"a+b%2b", "a+b+"}};
    // UnescapeStr works in place, hence the writable copy. An escape that is cut short, has a
    // wrong digit or stands for a zero byte is left as it is; "+" is not a blank, and lower-case
    // hex digits count.
    for (const Unescape& u : unescapes) {
        std::vector<unsigned char> s = MakeP(u.in);
        CWebDispatcher::UnescapeStr(s.data());
        EXPECT_EQ(P(s.data()), u.out);
    }

    Str255 a, b, c, d;
    // The parts come back with their case and escapes untouched, without the "~"; a path with one
    // part too many is refused.
    EXPECT_TRUE(CWebDispatcher::ParseWebArgumentGlobal("/~GUEST/x%20y.html"_p, a, b));
    EXPECT_EQ(P(a) + "|" + P(b), "GUEST|x%20y.html");
    EXPECT_FALSE(CWebDispatcher::ParseWebArgumentGlobal("/~guest/a/b"_p, a, b));
    EXPECT_TRUE(CWebDispatcher::ParseWebArgumentPerMap("/Main%20Map/device/1.2.3.4:ping/!device.html"_p, a, b, c, d));
    EXPECT_EQ(P(a) + "|" + P(b) + "|" + P(c) + "|" + P(d), "Main%20Map|device|1.2.3.4:ping|!device.html");
    EXPECT_FALSE(CWebDispatcher::ParseWebArgumentPerMap("/~x/a/b/c"_p, a, b, c, d));
    EXPECT_FALSE(CWebDispatcher::ParseWebArgumentPerMap("/a/b/c"_p, a, b, c, d));
    EXPECT_EQ(P(a), "a");  // the parts found stay
    EXPECT_TRUE(CWebDispatcher::GetInstancePath("/m/device/i/x.html"_p, a));
    EXPECT_EQ(P(a), "/m/device/i");
    EXPECT_TRUE(CWebDispatcher::IsPublicResource("/~Image/x.gif"_p));
    // The folder's name must match whole, in any case; a longer name that merely begins with it is
    // not public.
    EXPECT_FALSE(CWebDispatcher::IsPublicResource("/~imagex/x.gif"_p));

    tqtest::SettingsFolder folder;
    // Rewriting "/" depends on whether the guest folder has an index, so the global database must
    // exist before the loop.
    gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    struct Rewrite {
        std::string in, out;
        bool rewritten;
    } rewrites[] = {
        {"/", "/~guest/!index.html", true},  // the built-in guest folder has an index
        {"/~ADMIN", "/~admin/!index.html", true},
        {"/Main%20Map", "/Main%20Map/document/~/!index.html", true},
        {"/~guest", "/~guest/document/~/!index.html", true},
        // A trailing slash adds no part.
        {"/Main%20Map/", "/Main%20Map/document/~/!index.html", true},
        {"/~admin/", "/~admin/!index.html", true},
        {"/a/b/", "/a/b/", false},
        {"/a//", "/a//", false},
        {"/favicon.ico", "/favicon.ico", false},
        {"/a/b", "/a/b", false},
        {"/" + std::string(240, 'm'), "/" + std::string(240, 'm'), false},
    };
    // The path is rewritten in place, and one that is refused must come back unchanged. The
    // 240-letter map name shows the limit: 241 bytes plus the 23 of "/document/~/!index.html" make
    // 264, more than a Str255 holds.
    for (const Rewrite& r : rewrites) {
        std::vector<unsigned char> s = MakeP(r.in);
        EXPECT_EQ(bool(CWebDispatcher::IsRewrittenResource(s.data())), r.rewritten) << r.in;
        EXPECT_EQ(P(s.data()), r.out);
    }
    // The global is given up before the settings folder goes; the next test makes its own.
    CObject::ForgetCObject(&gWebFileDatabase);
}

// A map's own web folder is one of the operator's: one that names a built-in
// folder gets the per-map pages, or its readers would be served the
// administrators' pages.
TEST(CWebDispatcher, AMapsWebFolderIsNeverABuiltInOne) {
    tqtest::SettingsFolder folder;
    std::string pages = folder.Item("Web Pages");
    // The operator's "admin" folder is known as "(admin)", so a map may use it under that name,
    // while plain "admin" means the built-in one.
    ASSERT_EQ(tqtest::RunProgram({"mkdir", "-p", pages + "/Ops", pages + "/admin"}), 0);
    tqtest::WriteFileBytes(pages + "/Ops/map.html", "ops");
    tqtest::WriteFileBytes(pages + "/admin/map.html", "the operator's own");
    gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    webtest::WebApp app;
    webtest::WebDoc* doc = app.AddDoc("Main");
    struct Case {
        const char* named;
        const char* used;
    } cases[] = {
        {"Ops", "Ops"},         {"OPS", "OPS"},         {"(admin)", "(admin)"}, {"admin", "PerMapHTML"},
        {"ADMIN", "PerMapHTML"}, {"Guest", "PerMapHTML"}, {"iMage", "PerMapHTML"}, {"missing", "PerMapHTML"},
        {"", "PerMapHTML"},
    };
    // The folder's name is set anew on the same document for each case, and the lookup follows at
    // once without a reload. A name that is accepted comes back as the map spells it ("OPS"), not
    // as the folder does; built-in names are refused in any case, and a missing or empty name
    // falls back to the per-map pages too.
    for (const Case& c : cases) {
        doc->SetWebFolderName(MakeP(c.named).data());
        Str255 used;
        CWebDispatcher::GetSpecificWebFolder("/Main/document/_/map.html"_p, used);
        EXPECT_EQ(P(used), c.used) << c.named;
    }
    CObject::ForgetCObject(&gWebFileDatabase);
}
