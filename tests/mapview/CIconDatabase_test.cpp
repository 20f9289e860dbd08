// The icon store on a settings folder whose "Custom Icons" folder Pillow
// fills: a palette PNG, a JFIF JPEG, a JPEG without the JFIF header, a text
// file and a file that only starts like a PNG. The built-in icons are the
// program's own resources, drawn by the build. Pillow decodes the PNGs the
// store writes; xmllint reads its icon set XML.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CInterPaneUtil.h"
#include "RIconID.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPaletteImage.h"
#include "support/GraphSurfaceFixture.h"
#include "support/PlaceVertex.h"
#include "support/SettingsFolder.h"
#include "support/TakePicture.h"

namespace {

using namespace tqtest;

const char* const kMakeFolder = R"(
import sys
from PIL import Image
d = sys.argv[1]
im = Image.new('P', (20, 12), 0)
im.putpalette([255, 255, 255, 200, 20, 30, 10, 120, 200] + [0] * (256 * 3 - 9))
for x in range(20):
    for y in range(12):
        im.putpixel((x, y), (x * 7 + y * 3) % 3)
im.save(d + '/Router.png')
Image.new('RGB', (8, 6), (200, 30, 40)).save(d + '/Photo.jpg')
Image.new('RGB', (8, 6), (20, 30, 240)).save(d + '/NoJFIF.jpg')
b = bytearray(open(d + '/NoJFIF.jpg', 'rb').read())
assert b[6:10] == b'JFIF'
b[6:10] = b'Exif'
open(d + '/NoJFIF.jpg', 'wb').write(bytes(b))
open(d + '/notes.txt', 'w').write('not an icon, though long enough\n')
)";

// Our PNG against the source picture, pixel for pixel.
const char* const kSamePixels = R"(
import sys
import numpy as np
from PIL import Image
a = np.array(Image.open(sys.argv[1]).convert('RGBA'))
b = np.array(Image.open(sys.argv[2]).convert('RGBA'))
assert a.shape == b.shape, (a.shape, b.shape)
assert (a == b).all(), np.argwhere(a != b)[:5]
print('same')
)";

// Our PNG of a built-in icon against its resource bytes: icon bits black,
// mask bits blue, the rest transparent, in the mask's used area.
const char* const kIconPixels = R"(
import sys
import numpy as np
from PIL import Image
bits = open(sys.argv[1], 'rb').read()
def bit(offset, x, y):
    return bits[offset + y * 4 + x // 8] & (0x80 >> (x % 8)) != 0
used = [(x, y) for y in range(32) for x in range(32) if bit(128, x, y)]
w = max(x for x, y in used) + 1
h = max(y for x, y in used) + 1
ours = np.array(Image.open(sys.argv[2]).convert('RGBA'))
assert ours.shape == (h, w, 4), (ours.shape, w, h)
for y in range(h):
    for x in range(w):
        want = (0, 0, 0, 255) if bit(0, x, y) else (0, 0, 255, 255) if bit(128, x, y) else None
        got = tuple(int(c) for c in ours[y, x])
        if want is None:
            assert got[3] == 0, (x, y, got)
        else:
            assert got == want, (x, y, got, want)
print(w, h)
)";

std::string P(const Str255 s) { return tqtest::P(s); }

class IconDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        itsFolder = itsSettings.Item("Custom Icons");
        RunOracle("mkdir -p '" + itsFolder + "'");
        RunOracle("/usr/bin/python3 -c \"$(cat <<'EOF'\n" + std::string(kMakeFolder) + "\nEOF\n)\" '" + itsFolder + "'");
        WriteFileBytes(itsFolder + "/Broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "but nothing more");
        gXGraphics = itsSurface;
        Make();
    }
    void TearDown() override {
        CObject::ForgetCObject(&gIconDatabase);
        gXGraphics = itsPrevious;
        delete itsSurface;
    }
    void Make() {
        CObject::ForgetCObject(&gIconDatabase);
        gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    }
    static SInt32 ByName(const std::string& name) {
        std::vector<unsigned char> p = MakeP(name);
        return gIconDatabase->FindIconIDByName(p.data());
    }
    static std::string NameOf(SInt32 number) {
        Str255 name;
        gIconDatabase->GetIconName(number, name);
        return P(name);
    }
    static std::string SetXML(const std::string& set, Boolean* known = nullptr) {
        SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, Handle(nullptr), SInt32(256)));
        stream->Open(WriteStream);
        std::vector<unsigned char> p = MakeP(set);
        Boolean result = RIconID::SaveIconSetXML(stream.Get(), p.data());
        if (known) *known = result;
        Handle h = stream->GetStreamHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }
    // The PNG of an icon, in a file.
    std::string SavePNG(SInt32 number, const std::string& file) {
        Handle png = RIconID(number).SaveIconAsPNG();
        EXPECT_NE(png, nullptr);
        std::string bytes(*png, size_t(XGetHandleSize(png)));
        XDisposeHandle(png);
        WriteFileBytes(itsSettings.Scratch(file), bytes);
        return itsSettings.Scratch(file);
    }

    SettingsFolder itsSettings;
    std::string itsFolder;
    XGraphics* itsSurface = new XGraphics(64, 64);
    XGraphics* itsPrevious = gXGraphics;
};

}  // namespace

// The built-in list's twelve icons and, of the six files, the PNG and the
// JFIF JPEG (the broken PNG has the signature, so it is an icon too, which
// measures 10 x 10); the JPEG without JFIF and the text file are skipped
// without a line.
TEST_F(IconDatabase, LoadsTheBuiltInIconsAndTheFolderImagesByTheirFirstBytes) {
    EXPECT_EQ(gIconDatabase->GetIconCount(""_p), 12);
    EXPECT_EQ(gIconDatabase->GetIconCount("Custom Icons"_p), 3);
    EXPECT_EQ(gIconDatabase->GetIconCount(), 15);
    EXPECT_NE(ByName("Custom Icons.Router.png"), 0);
    EXPECT_NE(ByName("Custom Icons.Photo.jpg"), 0);
    EXPECT_NE(ByName("Custom Icons.Broken.png"), 0);
    EXPECT_EQ(ByName("Custom Icons.NoJFIF.jpg"), 0);
    EXPECT_EQ(ByName("Custom Icons.notes.txt"), 0);
    // Sorted by set, then kind: the built-in set first, numbers 1, 2, ...
    for (SInt32 n = 1; n <= 12; ++n) EXPECT_EQ(gIconDatabase->GetIconResID(n), 127 + n);
    // Scanning again adds nothing.
    EXPECT_FALSE(gIconDatabase->CheckForNewIcons());
}

TEST_F(IconDatabase, NamesFindTheirIcons) {
    const SInt32 router = ByName("Custom Icons.Router.png");
    const SInt32 builtIn128 = gIconDatabase->FindIconID(""_p, 128);
    ASSERT_NE(builtIn128, 0);
    struct Case {
        const char* name;
        SInt32 want;
    };
    const Case cases[] = {
        {"128", builtIn128},
        {"128.png", builtIn128},
        {"128.PNG", builtIn128},
        {"Custom Icons.Router.png", router},
        // Set names ignore case and white space; the first image icon of
        // the set.
        {"customicons", gIconDatabase->GetNthIconID(1, "Custom Icons"_p)},
        {"CUSTOM ICONS.Router.png", router},
        // File names compare exactly.
        {"Custom Icons.router.png", 0},
        {"../x", 0},
        {"..", 0},
        {"/etc/passwd", 0},
        {"127", 0},
        {"", 0},
        {"Nowhere.5.png", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ByName(c.name), c.want) << c.name;
    EXPECT_EQ(NameOf(router), "Custom Icons.Router.png");
    EXPECT_EQ(NameOf(builtIn128), "128.png");
    EXPECT_EQ(NameOf(0), "0.png");
    EXPECT_EQ(NameOf(999), "0.png");
    // Every icon's name finds it again.
    for (SInt32 n = 1; n <= gIconDatabase->GetIconCount(); ++n) EXPECT_EQ(ByName(NameOf(n)), n) << NameOf(n);
}

// New files get numbers by the next sort; the names stay.
TEST_F(IconDatabase, NewFilesRenumberButNamesStay) {
    std::vector<std::string> names;
    for (SInt32 n = 1; n <= gIconDatabase->GetIconCount(); ++n) names.push_back(NameOf(n));
    RunOracle("cp '" + itsFolder + "/Router.png' '" + itsFolder + "/Aardvark.png'");
    EXPECT_TRUE(gIconDatabase->CheckForNewIcons());
    EXPECT_EQ(gIconDatabase->GetIconCount(), 16);
    for (const std::string& name : names) EXPECT_EQ(NameOf(ByName(name)), name);
    EXPECT_EQ(NameOf(ByName("Custom Icons.Aardvark.png")), "Custom Icons.Aardvark.png");
}

// Names from maps and clients register icons, never a name that would
// leave the icon folder, and never more than the cap.
TEST_F(IconDatabase, RegistersOutsideNamesWithinTheRulesAndTheCap) {
    RIconID servers("Servers"_p, SInt16(130));
    ASSERT_TRUE(servers.IsValid());
    EXPECT_EQ(ByName("Servers.130.png"), servers.GetNumber());
    EXPECT_EQ(RIconID("servers"_p, SInt16(130)), servers);
    // An existing file of the folder, by name.
    RIconID again("Custom Icons"_p, "Router.png"_p, CIconDatabase::kImageFileIcon);
    EXPECT_EQ(again.GetNumber(), ByName("Custom Icons.Router.png"));
    const SInt32 before = gIconDatabase->GetIconCount();
    EXPECT_FALSE(RIconID("Custom Icons"_p, "../x"_p, CIconDatabase::kImageFileIcon).IsValid());
    EXPECT_FALSE(RIconID("Custom Icons"_p, ".."_p, CIconDatabase::kImageFileIcon).IsValid());
    EXPECT_FALSE(RIconID("Custom Icons"_p, "a/b.png"_p, CIconDatabase::kImageFileIcon).IsValid());
    EXPECT_FALSE(RIconID("../up"_p, SInt16(1)).IsValid());
    EXPECT_FALSE(RIconID("."_p, SInt16(1)).IsValid());
    EXPECT_EQ(gIconDatabase->GetIconCount(), before);
    for (SInt32 id = 1; id <= CIconDatabase::kMaxOutsideIcons + 10; ++id) RIconID("Many"_p, SInt16(id));
    EXPECT_EQ(gIconDatabase->GetOutsideIconCount(), CIconDatabase::kMaxOutsideIcons);
    EXPECT_EQ(gIconDatabase->GetIconCount(), before + CIconDatabase::kMaxOutsideIcons - 1);
    // Known icons are still found at the cap.
    EXPECT_EQ(RIconID("Servers"_p, SInt16(130)), servers);
    EXPECT_FALSE(RIconID("Other"_p, SInt16(1)).IsValid());
}

TEST_F(IconDatabase, OldShapeCodes) {
    const SInt32 builtIn129 = gIconDatabase->FindIconID(""_p, 129);
    EXPECT_EQ(RIconID::ConvertOldIconID(129), builtIn129);
    // Below 128 the code is offset by 511: no icon 516, so the code stays.
    EXPECT_EQ(RIconID::ConvertOldIconID(5), 5);
    EXPECT_EQ(RIconID::ConvertOldIconID(0), 0);
    EXPECT_EQ(RIconID::ConvertOldIconID(-3), 0);
}

TEST_F(IconDatabase, MeasuresAndDrawsImageIcons) {
    CapturingDebug debug;
    SInt16 w = 0, h = 0;
    RIconID(ByName("Custom Icons.Router.png")).CalcSize(&w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 12);
    RIconID(ByName("Custom Icons.Photo.jpg")).CalcSize(&w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(debug.itsText, "");
    const RIconID broken(ByName("Custom Icons.Broken.png"));
    broken.CalcSize(&w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    broken.DrawIcon(Point{0, 0}, w, h, FALSE);
    EXPECT_EQ(debug.itsText,
              "CIconDatabase::CalcSize - No valid PNG file.\r"
              "CIconDatabase::DrawIcon - No valid PNG file or can't draw image.\r");
    // Sizes are 16-bit: a picture wider than an icon can be is refused
    // before it could wrap.
    RunOracle("/usr/bin/python3 -c \"from PIL import Image; Image.new('L', (40000, 1)).save('" + itsFolder +
              "/Wide.png')\"");
    EXPECT_TRUE(gIconDatabase->CheckForNewIcons());
    RIconID(ByName("Custom Icons.Wide.png")).CalcSize(&w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    // A file that went away is the same as a broken one.
    RunOracle("rm '" + itsFolder + "/Photo.jpg'");
    RIconID(ByName("Custom Icons.Photo.jpg")).CalcSize(&w, &h);
    EXPECT_EQ(w, 10);
    // A link is never followed.
    RunOracle("ln -s Router.png '" + itsFolder + "/Link.png'");
    EXPECT_FALSE(gIconDatabase->CheckForNewIcons());
    // The drawing target is put back after a PNG.
    SavePNG(ByName("Custom Icons.Router.png"), "x.png");
    EXPECT_EQ(gXGraphics, itsSurface);
}

TEST_F(IconDatabase, IconPNGsDecodeToTheirSources) {
    std::string ours = SavePNG(ByName("Custom Icons.Router.png"), "router.png");
    EXPECT_EQ(OracleLine("/usr/bin/python3 -c \"$(cat <<'EOF'\n" + std::string(kSamePixels) + "\nEOF\n)\" '" +
                         itsFolder + "/Router.png' '" + ours + "'"),
              "same");
    // Built-in icons, against their resource bytes.
    for (const char* icon : {"129 Router", "133 Cloud", "137 Firewall"}) {
        SInt16 id = SInt16(atoi(icon));
        std::string png = SavePNG(gIconDatabase->FindIconID(""_p, id), std::to_string(id) + ".png");
        SInt16 w = 0, h = 0;
        RIconID(gIconDatabase->FindIconID(""_p, id)).CalcSize(&w, &h);
        EXPECT_EQ(OracleLine("/usr/bin/python3 -c \"$(cat <<'EOF'\n" + std::string(kIconPixels) + "\nEOF\n)\" '" +
                             TQ_BUILT_ICONS "/" + icon + "' '" + png + "'"),
                  std::to_string(w) + " " + std::to_string(h))
            << icon;
    }
    // An unknown icon is the fallback icon 1000.
    std::string png = SavePNG(0, "unknown.png");
    EXPECT_NE(OracleLine("/usr/bin/python3 -c \"$(cat <<'EOF'\n" + std::string(kIconPixels) + "\nEOF\n)\" '" +
                         TQ_BUILT_ICONS "/1000 Unknown' '" + png + "'"),
              "");
}

TEST_F(IconDatabase, IconSetXML) {
    Boolean known = FALSE;
    std::string custom = SetXML("Custom Icons", &known);
    EXPECT_TRUE(known);
    EXPECT_EQ(custom,
              "<iconset id='Custom Icons' name='Custom Icons'><icon id='Custom Icons.Broken.png'/>"
              "<icon id='Custom Icons.Photo.jpg'/><icon id='Custom Icons.Router.png'/></iconset>")
        << custom;
    std::string builtIn = SetXML("", &known);
    EXPECT_TRUE(known);
    EXPECT_EQ(builtIn.rfind("<iconset id='' name='Default Icons'><icon id='128.png'/><icon id='129.png'/>", 0), 0u)
        << builtIn;
    EXPECT_EQ(SetXML("No <Such> Set", &known), "<iconset id='No &lt;Such&gt; Set' name='No &lt;Such&gt; Set'/>");
    EXPECT_FALSE(known);
    // A set named after a file with markup in its name: its XML names are
    // escaped, and every document passes xmllint.
    WriteFileBytes(itsSettings.Scratch("R&D's.png"), ReadFileBytes(itsFolder + "/Router.png"));
    XFile file(itsSettings.Scratch("R&D's.png").c_str());
    RIconID marked;
    marked.SetImageFile(&file);
    EXPECT_EQ(NameOf(marked.GetNumber()), "R&D's.png");
    EXPECT_EQ(ByName("R&D's.png"), marked.GetNumber());
    std::string rd = SetXML("R&D's.png");
    EXPECT_EQ(rd, "<iconset id='R&amp;D&apos;s.png' name='R&amp;D&apos;s.png'><icon "
                  "id='R&amp;D&apos;s.png.-4094.png'/></iconset>");
    EXPECT_EQ(ByName("R&D's.png.-4094.png"), marked.GetNumber());
    for (const std::string& xml : {custom, builtIn, rd}) {
        WriteFileBytes(itsSettings.Scratch("set.xml"), xml);
        RunOracle("xmllint --noout '" + itsSettings.Scratch("set.xml") + "'");
    }
}

namespace {

// A map picture with the icon store of the program's resources.
class IconVertex : public GraphSurfaceFixture {
protected:
    void SetUp() override {
        GraphSurfaceFixture::SetUp();
        gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    }
    void TearDown() override {
        CObject::ForgetCObject(&gIconDatabase);
        GraphSurfaceFixture::TearDown();
    }
};

}  // namespace

// An icon vertex draws its icon's bits at its top-left in black over the
// white mask; an icon the store does not have draws the fallback icon.
TEST_F(IconVertex, DrawsItsIconAndTheFallbackForAnUnknownOne) {
    struct Case {
        SInt16 shape;
        const char* file;
    };
    for (const Case& c : {Case{129, "129 Router"}, Case{137, "137 Firewall"}, Case{300, "1000 Unknown"}}) {
        CVertexPane* v = PlaceVertex(itsGraph->AddGenericVertex(), 40, 30, 32, 32);
        v->SetIcon(c.shape, "", "");
        v->SetLabelVisible(FALSE);
        const std::string bits = ReadFileBytes(std::string(TQ_BUILT_ICONS) + "/" + c.file);
        ASSERT_EQ(bits.size(), 256u);
        LongRect area;
        // Clear of the printed page's corner marks.
        SetLongRect(&area, 30, 20, 91, 81);
        Picture p = TakePicture(itsGraph, &area);
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                bool set = UInt8(bits[size_t(y * 4 + x / 8)]) & (0x80 >> (x % 8));
                wrong += p.At(x + 10, y + 10) != (set ? kBlack : kWhite);
            }
        EXPECT_EQ(wrong, 0) << c.file;
        itsGraph->RemoveVertex(v);
    }
}

namespace {

// A map view that keeps what it was asked to refresh.
class RefreshRecordingPane : public CInterPaneUtil {
public:
    void RefreshLongRect(const LongRect* r) override { refreshed.push_back(*r); }
    bool Refreshed(const LongRect& r) const {
        for (const LongRect& one : refreshed)
            if (memcmp(&one, &r, sizeof r) == 0) return true;
        return false;
    }
    std::vector<LongRect> refreshed;

protected:
    ~RefreshRecordingPane() override = default;
};

}  // namespace

// The reference point wears the badge ('ICN#' 9005 of the program's
// resources) centred one pixel inside its lower-left corner, a wire on its
// lower end; the badge's square is refreshed as it comes and goes, and
// once the point is cleared the picture is as before.
TEST_F(IconVertex, AReferencePointWearsItsBadgeUntilItIsCleared) {
    const std::string bits = ReadFileBytes(std::string(TQ_BUILT_ICONS) + "/9005 Reference Point");
    ASSERT_EQ(bits.size(), 256u);
    auto* pane = New<RefreshRecordingPane>(&RefreshRecordingPane::IInterPaneUtil, NewDoc()->itsInternet);
    struct Case {
        bool wire;
        SInt32 h, v;  // the badge's centre
    };
    for (const Case& c : {Case{false, 41, 61}, Case{true, 70, 60}}) {
        CVertexPane* v = pane->AddGenericVertex();
        v->SetLabelVisible(FALSE);
        if (c.wire)
            v->SetEndPts(Point{60, 70}, Point{30, 40});
        else
            PlaceVertex(v, 40, 30, 32, 32);
        LongRect area, square;
        SetLongRect(&area, 20, 20, 91, 81);
        SetLongRect(&square, c.h - 8, c.v - 8, c.h + 8, c.v + 8);
        const Picture plain = TakePicture(pane, &area);
        pane->refreshed.clear();
        pane->SetReferencePoint(v);
        EXPECT_TRUE(pane->Refreshed(square)) << c.wire;
        const Picture badged = TakePicture(pane, &area);
        // Icon bits black, the rest of the mask in the back colour (white).
        int wrong = 0, black = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                auto set = [&](size_t offset) {
                    return UInt8(bits[offset + size_t(y * 4 + x / 8)]) & (0x80 >> (x % 8));
                };
                UInt32 at = badged.At(square.left - 20 + x, square.top - 20 + y);
                if (set(0)) {
                    wrong += at != kBlack;
                    black++;
                } else if (set(128)) {
                    wrong += at != kWhite;
                }
            }
        EXPECT_EQ(wrong, 0) << c.wire;
        EXPECT_GT(black, 20);
        // The same badge again refreshes nothing.
        pane->refreshed.clear();
        v->SetBadge(1);
        EXPECT_TRUE(pane->refreshed.empty());
        pane->SetReferencePoint(nullptr);
        EXPECT_TRUE(pane->Refreshed(square)) << c.wire;
        EXPECT_EQ(TakePicture(pane, &area).rgb, plain.rgb) << c.wire;
        pane->RemoveVertex(v);
    }
    pane->Dispose();
}
