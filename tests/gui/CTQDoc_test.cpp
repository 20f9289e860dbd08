// The GUI's map document: closing a saved map (the question for a map
// still monitoring devices, the extras written after a declined save), the
// window's place, the scroll position and the printer settings kept in the
// map's file, Find Again across three maps (through the application's
// commands) and the single-page scale of Page Setup.
#include "CTQDoc.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "CColorDefinitions.h"
#include "CFindDialog.h"
#include "CGraphPane.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CInterPaneUtil.h"
#include "CList.h"
#include "CNetworkServices.h"
#include "CPktDispatcher.h"
#include "CPrinter.h"
#include "CRouter.h"
#include "CSwitchboard.h"
#include "CTQApp.h"
#include "CTQDaemonApp.h"
#include "CTQMapDocument.h"
#include "CTarnDispatcher.h"
#include "CTrapDispatcher.h"
#include "CVertexPane.h"
#include "CWindow.h"
#include "RTQDoc.h"
#include "SKNodeAddr.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UMIB.h"
#include "XCanvasWindow.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPointRect.h"
#include "XQtPort.h"
#include "XQtPrinter.h"
#include "support/DialogKit.h"
#include "support/MapDocumentFixture.h"
#include "support/FakePrefs.h"
#include "support/MapFixture.h"
#include "support/QtTestInput.h"

namespace {

class MapDocumentWindows : public guitest::MapDocumentFixture {
protected:
    void TearDown() override {
        CFindDialog::SetSearch(nullptr, nullptr);
        MapDocumentFixture::TearDown();
    }
    // A new untitled map with one device at the address, labelled.
    CTQDoc* NewMap(const char* address) {
        CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        doc->NewFile();
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address).data(), &error));
        CRouter* device = doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
        EXPECT_NE(device, nullptr);
        return doc;
    }
    static CVertexPane* OnlyVertex(CTQDoc* doc) {
        CGraphPane* graph = doc->GetMainGraph();
        EXPECT_EQ(graph->GetNumVertices(), 1);
        return graph->GetNthVertex(1);
    }
    static CVertexPane* Selected(CTQDoc* doc) {
        CGraphPane* graph = doc->GetMainGraph();
        return graph->GetNumSelVertices() == 1 ? graph->NthSelVertex(1) : nullptr;
    }
    // Brings the document's window to the front and waits until the
    // application sees it there.
    void Front(CTQDoc* doc) {
        doc->GetWindow()->Select();
        ASSERT_TRUE(qttest::WaitExposed(static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr())));
        SettleFront(doc);
    }
    void SettleFront(CGenericDoc* doc) {
        SKIdleAllowed idle;
        for (int turn = 0; turn < 400 && app->FrontMostDocument() != doc; ++turn) gSwitchboard->ProcessEvent();
    }

    // Saves the document as "Lab.map" in the test's folder; the bytes.
    std::string SaveAsLab(CTQDoc* doc) {
        XFile file(dir.File("Lab.map").c_str());
        EXPECT_TRUE(doc->DoSaveAs(&file, CTQDoc::kFileType));
        EXPECT_FALSE(doc->GetChanged());
        return tqtest::ReadFileBytes(dir.File("Lab.map"));
    }
    ino_t LabInode() {
        struct stat info {};
        EXPECT_EQ(stat(dir.File("Lab.map").c_str(), &info), 0);
        return info.st_ino;
    }
    std::vector<std::string> FolderNames() {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.Path().c_str())) {
            while (struct dirent* entry = readdir(d))
                if (entry->d_name[0] != '.') names.push_back(entry->d_name);
            closedir(d);
        }
        return names;
    }

    // The window extras of Lab.map as the independent codec reads them
    // ("WRct t l b r", "PrRc hex", "GrPo h v", one line each), or that file
    // written again by the codec with another window rectangle.
    std::string LabExtras(const std::string& newRect = "") {
        return tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/map_window_extras.py' '" +
                                 std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + dir.File("Lab.map") + "' " +
                                 newRect);
    }
    CTQDoc* OpenLab() {
        CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        XFile file(dir.File("Lab.map").c_str());
        doc->OpenFile(&file);
        return doc;
    }
    static Rect ContentOf(CTQDoc* doc) {
        Rect r;
        doc->GetWindow()->GetContentRect(&r);
        return r;
    }
    static std::string Text(const Rect& r) {
        return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
               std::to_string(r.right);
    }
    static LongPt PositionOf(CTQDoc* doc) {
        LongPt position;
        doc->GetMainGraph()->GetPosition(&position);
        return position;
    }
    static std::string Hex(Handle h) {
        std::string hex;
        char digits[3];
        for (SInt32 i = 0; i < XGetHandleSize(h); ++i) {
            snprintf(digits, sizeof digits, "%02x", unsigned((*h)[i]) & 0xFF);
            hex += digits;
        }
        return hex;
    }

    tqtest::TempDir dir;
};

// One screen of 1024 x 768 for the test's windows (the menu bar's 20
// pixels at its top).
struct OneScreen {
    OneScreen() { XCanvasWindow::SetScreenRectsForTesting({Rect{0, 0, 768, 1024}}); }
    ~OneScreen() { XCanvasWindow::SetScreenRectsForTesting({}); }
};

// A map opened from its file: its window has the map's name, the map is
// unchanged, and its devices came with it.
TEST_F(MapDocumentWindows, AMapOpenedFromItsFileIsNamedAfterItAndUnchanged) {
    CTQDoc* made = NewMap("10.6.0.1");
    SaveAsLab(made);
    ASSERT_TRUE(made->Close(FALSE));

    CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    XFile file(dir.File("Lab.map").c_str());
    doc->OpenFile(&file);
    Str255 title;
    doc->GetWindow()->GetTitle(title);
    EXPECT_EQ(tqtest::P(title), "Lab.map");
    EXPECT_FALSE(doc->GetChanged());
    EXPECT_EQ(doc->GetInternet()->GetNumRouters(), 1);
    EXPECT_EQ(app->GetNumDocuments(), 1);
    EXPECT_TRUE(doc->SameFile(&file));
}

// Remote clients and web pages find the map as the window's document, by
// its graph ID; a close a remote client orders asks nothing, even for a
// changed map with devices, and takes the window and the map together.
TEST_F(MapDocumentWindows, ARemoteClientFindsTheMapAsTheDocumentAndClosesItWithoutAQuestion) {
    prefs.SetPrefBoolean(CTQDoc::kPrefConfirmClose, TRUE);
    CTQDoc* doc = NewMap("10.5.0.1");
    SaveAsLab(doc);
    RTQDoc(doc->GetBody()).SetDirtyBit();
    ASSERT_TRUE(doc->GetChanged());
    ASSERT_EQ(app->CountMapDocuments(), 1);

    RTQDoc found(doc->GetUniqueGraphID());
    ASSERT_TRUE(found.Exists());
    EXPECT_EQ(found.AsTQDoc(), static_cast<CTQMapDoc*>(doc));
    guitest::AlertHook alerts;
    EXPECT_EQ(found.CloseFile(), 0);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(app->GetNumDocuments(), 0);
    EXPECT_EQ(app->CountMapDocuments(), 0);
}

// A map changed since it was saved, closed with "Don't Save": the map on
// disk keeps its main part byte for byte (the new device is not written),
// and the extras behind it come as a new file in the old one's place.
TEST_F(MapDocumentWindows, ADeclinedSaveLeavesTheMainPartAndReplacesTheFileForItsExtras) {
    CTQDoc* doc = NewMap("10.3.0.1");
    const std::string saved = SaveAsLab(doc);
    const ino_t before = LabInode();
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.3.0.2"_p, &error));
    doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    // As the model reports it, through the handle of the map it belongs to.
    RTQDoc(doc->GetBody()).SetDirtyBit();
    ASSERT_TRUE(doc->GetChanged());

    guitest::AlertHook alerts({2});
    EXPECT_TRUE(doc->Close(FALSE));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].message, "Save changes to the document \xD2Lab.map\xD3 before closing?");
    EXPECT_EQ(app->GetNumDocuments(), 0);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("Lab.map")), saved);
    EXPECT_NE(LabInode(), before);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Lab.map"});
}

// With preference 1027 on, a saved map with devices asks before it stops
// being monitored: Cancel keeps it open and its file as it was; Close
// closes it and writes the extras.
TEST_F(MapDocumentWindows, ASavedMapWithDevicesAsksBeforeItStopsBeingMonitored) {
    prefs.SetPrefBoolean(CTQDoc::kPrefConfirmClose, TRUE);
    CTQDoc* doc = NewMap("10.4.0.1");
    const std::string saved = SaveAsLab(doc);
    const ino_t before = LabInode();

    guitest::AlertHook alerts({2, 1});
    EXPECT_FALSE(doc->Close(FALSE));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].list, CTQDoc::kAlertConfirmClose);
    EXPECT_EQ(alerts.alerts[0].texts[0], "Lab.map");
    EXPECT_EQ(app->GetNumDocuments(), 1);
    EXPECT_EQ(LabInode(), before);

    EXPECT_TRUE(doc->Close(FALSE));
    EXPECT_EQ(alerts.Lists(), (std::vector<SInt16>{CTQDoc::kAlertConfirmClose, CTQDoc::kAlertConfirmClose}));
    EXPECT_EQ(app->GetNumDocuments(), 0);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("Lab.map")), saved);
    EXPECT_NE(LabInode(), before);
}

// A map saved from its window keeps, behind the map, where its window was,
// how far the map was scrolled and its printer settings (as the codec
// reads the file); opened again, its window comes back there, scrolled as
// it was, with those printer settings.
TEST_F(MapDocumentWindows, AMapSavedFromItsWindowOpensAgainWhereItWasWithItsPrinterSettings) {
    OneScreen screen;
    CTQDoc* made = NewMap("10.9.0.1");
    const Rect place = {140, 230, 455, 667};
    made->GetWindow()->SetContentRect(&place);
    ASSERT_EQ(Text(ContentOf(made)), Text(place));
    const LongPt scrolled = {-37, 53};
    made->GetMainGraph()->ScrollTo(&scrolled, FALSE);
    // A4 in landscape with margins of their own (top, left, bottom,
    // right): no default of any printer.
    const CPrinter::Settings a4 = {595, 842, 1, 20, 30, 40, 50};
    unsigned char bytes[CPrinter::kRecordSize];
    CPrinter::EncodeRecord(a4, bytes);
    Handle record = XNewHandle(bytes, CPrinter::kRecordSize);
    made->SetPrinterRecord(record);
    const std::string recordHex = Hex(record);
    XDisposeHandle(record);

    SaveAsLab(made);
    EXPECT_EQ(LabExtras(), "WRct " + Text(place) + "\nPrRc " + recordHex + "\nGrPo 53 -37\n");
    ASSERT_TRUE(made->Close(FALSE));

    CTQDoc* doc = OpenLab();
    EXPECT_EQ(Text(ContentOf(doc)), Text(place));
    EXPECT_EQ(PositionOf(doc).h, 53);
    EXPECT_EQ(PositionOf(doc).v, -37);
    Handle reopened = doc->GetPrinterRecord();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Hex(reopened), recordHex);
    XDisposeHandle(reopened);
    EXPECT_FALSE(doc->GetChanged());

    // Shown and handled by the window system, the window is still there,
    // and the map still scrolled as its file said.
    Front(doc);
    EXPECT_EQ(Text(ContentOf(doc)), Text(place));
    EXPECT_EQ(PositionOf(doc).h, 53);
    EXPECT_EQ(PositionOf(doc).v, -37);
}

// A window rectangle the window cannot take (its title strip off every
// screen or under the menu bar, or none: the daemon writes zeros) leaves
// the window where the framework puts a new one, on the screen; the scroll
// position is taken all the same.
TEST_F(MapDocumentWindows, AMapWhoseWindowWasOffTheScreensOpensOnTheScreen) {
    OneScreen screen;
    const Rect screenArea = {20, 0, 768, 1024};
    CTQDoc* made = NewMap("10.9.0.2");
    const LongPt scrolled = {12, 34};
    made->GetMainGraph()->ScrollTo(&scrolled, FALSE);
    SaveAsLab(made);
    ASSERT_TRUE(made->Close(FALSE));

    for (const char* rect : {"100 3000 400 3400", "-600 -700 -300 -200", "25 100 300 400", "0 0 0 0"}) {
        SCOPED_TRACE(rect);
        LabExtras(rect);
        ASSERT_EQ(LabExtras().substr(0, LabExtras().find('\n')), std::string("WRct ") + rect);
        CTQDoc* doc = OpenLab();
        Rect content = ContentOf(doc);
        EXPECT_NE(Text(content), rect);
        Rect inside;
        EXPECT_TRUE(SectRect(&content, &screenArea, &inside) && EqualRect(&inside, &content)) << Text(content);
        EXPECT_EQ(PositionOf(doc).h, 34);
        EXPECT_EQ(PositionOf(doc).v, 12);
        doc->SetChanged(FALSE);
        ASSERT_TRUE(doc->Close(FALSE));
    }
}

// The daemon places what it adds in the part of the map that the map's
// window shows, which it works out from the window's content rectangle and
// scroll position (CGraphPane::CalcWindowArea): that is the window's map
// pane, whatever the window's size and scroll; a map without a window
// rectangle opens in a new window, which shows at least the part the
// daemon takes for it.
TEST_F(MapDocumentWindows, TheMapPaneShowsThePartOfTheMapTheDaemonTakesForTheWindow) {
    OneScreen screen;
    struct Case {
        Rect content;
        LongPt position;  // v, h
    };
    const Case cases[] = {
        {{140, 230, 455, 667}, {-37, 53}},
        {{60, 40, 460, 640}, {0, 0}},
        {{100, 100, 300, 400}, {500, -200}},
        {{0, 0, 0, 0}, {12, 34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.content));
        CTQDoc* doc = NewMap("10.9.0.3");
        if (!EmptyRect(&c.content)) doc->GetWindow()->SetContentRect(&c.content);
        doc->GetMainGraph()->ScrollTo(&c.position, FALSE);
        Front(doc);
        LongRect shown, taken;
        doc->GetMainGraph()->GetFrame(&shown);
        CGraphPane::CalcWindowArea(c.content, c.position, &taken);
        const std::string text = std::to_string(shown.top) + " " + std::to_string(shown.left) + " " +
                                 std::to_string(shown.bottom) + " " + std::to_string(shown.right);
        if (EmptyRect(&c.content)) {
            EXPECT_TRUE(shown.top == taken.top && shown.left == taken.left && shown.bottom >= taken.bottom &&
                        shown.right >= taken.right)
                << text;
        } else {
            EXPECT_TRUE(EqualLongRect(&shown, &taken)) << text;
        }
        doc->SetChanged(FALSE);
        ASSERT_TRUE(doc->Close(FALSE));
    }
}

// The map's background is the window's content colour: a map with colours
// of its own shows its own background, as it is opened and as the colours
// are changed through the document handle (remote clients do), and the
// program's again once it stops using its own.
TEST_F(MapDocumentWindows, TheWindowShowsTheBackgroundOfTheColoursTheMapUses) {
    const RGBColor own = {0x2000, 0x4000, 0x6000}, changed = {0x6000, 0x2000, 0x4000},
                   program = {0xC000, 0xE000, 0xA000};
    // The program's colours, with a background of their own.
    struct ProgramColours {
        explicit ProgramColours(const RGBColor& background) {
            gColorDefs = New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
            gColorDefs->SetColor(CColorDefinitions::kBackground, &background);
        }
        ~ProgramColours() { CColorDefinitions::DisposeGlobal(); }
    } programColours(program);
    // The colour the window shows where the map draws nothing (the far
    // corner, inside the scroll bars), to an eighth of a step.
    auto shown = [&](CTQDoc* doc) {
        doc->GetWindow()->Update();
        auto* canvas = static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr());
        EXPECT_TRUE(canvas->SaveImage(dir.File("window.png").c_str()));
        const std::unique_ptr<XQtPort> image(XQtPort::NewFromFile(dir.File("window.png").c_str()));
        RGBColor c = {0, 0, 0};
        if (image) image->GetCPixel(SInt16(image->GetWidth() - 30), SInt16(image->GetHeight() - 30), &c);
        return std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) + "," + std::to_string(c.blue >> 8);
    };
    auto text = [](const RGBColor& c) {
        return std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) + "," + std::to_string(c.blue >> 8);
    };

    CTQDoc* made = NewMap("10.12.0.1");
    made->GetMainGraph()->SetUsingColorDefinitions(TRUE);
    made->GetMainGraph()->GetPrivateColorDefinitions()->SetColor(CColorDefinitions::kBackground, &own);
    SaveAsLab(made);
    ASSERT_TRUE(made->Close(FALSE));

    CTQDoc* doc = OpenLab();
    ASSERT_TRUE(doc->GetMainGraph()->IsUsingColorDefinitions());
    EXPECT_EQ(shown(doc), text(own));
    doc->GetMainGraph()->GetPrivateColorDefinitions()->SetColor(CColorDefinitions::kBackground, &changed);
    RTQDoc(doc).ApplyBackgroundColor(FALSE);
    EXPECT_EQ(shown(doc), text(changed));
    doc->GetMainGraph()->SetUsingColorDefinitions(FALSE);
    RTQDoc(doc).ApplyBackgroundColor(TRUE);
    EXPECT_EQ(shown(doc), text(program));
    doc->SetChanged(FALSE);
    EXPECT_TRUE(doc->Close(FALSE));
}

// Debug command 2010 writes the map's counts: a map of two devices, one
// selected and the other hidden.
TEST_F(MapDocumentWindows, PrintDocInfoWritesTheMapsCounts) {
    CTQDoc* doc = NewMap("10.11.0.1");
    SKNodeAddr addr;
    SInt16 error = 0;
    ASSERT_TRUE(addr->SpecifyAddress("10.11.0.2"_p, &error));
    ASSERT_NE(doc->GetInternet()->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0), nullptr);
    CGraphPane* graph = doc->GetMainGraph();
    ASSERT_EQ(graph->GetNumVertices(), 2);
    graph->SelectVertex(graph->GetNthVertex(1), FALSE);
    graph->GetNthVertex(2)->Hide();

    tqtest::CapturingDebug debug;
    doc->DoCommand(CGenericDoc::cmdPrintDocInfo);
    const std::string counts =
        "\r2 Vertices, 0 Edges.\r1 Sel. Vertices, ??? Sel. Edges.\r1 Hidden Vertices, 0 Hidden Edges.\r"
        "2 Routers, 0 Networks, 0 Links\r\r";
    EXPECT_NE(debug.itsText.find(counts), std::string::npos) << debug.itsText;
}

// With one map, Find Again finds its matching vertex and then, the map
// searched out, beeps once.
TEST_F(MapDocumentWindows, FindAgainInTheOnlyMapBeepsOnceItIsSearchedOut) {
    CTQDoc* only = NewMap("10.1.0.1");
    OnlyVertex(only)->SetLabelFormatString("core-1"_p);
    Front(only);
    ASSERT_EQ(app->FrontMostDocument(), only);
    CFindDialog::SetSearch("core"_p, nullptr);

    const UInt32 beeps = SysBeepCount();
    app->DoCommand(9201);
    EXPECT_EQ(Selected(only), OnlyVertex(only));
    EXPECT_EQ(SysBeepCount(), beeps);
    app->DoCommand(9201);
    EXPECT_EQ(SysBeepCount(), beeps + 1);
}

// Three maps A, B, C in list order, B in front and searched out: the search
// goes on in C, then wraps to A, and never comes back to B in that step
// (B's match would be found again if it did).
TEST_F(MapDocumentWindows, FindAgainGoesOnAfterTheFrontMapAndWrapsWithoutSearchingItAgain) {
    CTQDoc* docs[3] = {NewMap("10.2.0.1"), NewMap("10.2.0.2"), NewMap("10.2.0.3")};
    ASSERT_EQ(app->GetNumDocuments(), 3);
    std::vector<CTQDoc*> listed;
    for (SInt32 i = 1; i <= 3; ++i) listed.push_back(dynamic_cast<CTQDoc*>(app->NthDocument(i)));
    ASSERT_EQ(listed, (std::vector<CTQDoc*>{docs[0], docs[1], docs[2]}));
    CTQDoc* const a = docs[0];
    CTQDoc* const b = docs[1];
    CTQDoc* const c = docs[2];
    Front(a);
    Front(c);
    CFindDialog::SetSearch("core"_p, nullptr);

    struct Case {
        const char* what;
        Boolean inA, inC;
        CTQDoc* front;  // after the second Find Again
        Boolean beep;
    } cases[] = {
        {"the next map after the front one", TRUE, TRUE, c, FALSE},
        {"wraps from the last map to the first", TRUE, FALSE, a, FALSE},
        {"nothing elsewhere: a beep, the front map not searched again", FALSE, FALSE, b, TRUE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OnlyVertex(a)->SetLabelFormatString(k.inA ? "core-a"_p : "edge-a"_p);
        OnlyVertex(b)->SetLabelFormatString("core-b"_p);
        OnlyVertex(c)->SetLabelFormatString(k.inC ? "core-c"_p : "edge-c"_p);
        for (CTQDoc* doc : docs) {
            doc->GetMainGraph()->EmptySelection();
            doc->FindReset();
        }
        Front(b);
        ASSERT_EQ(app->FrontMostDocument(), b);

        // The front map's own match first.
        app->DoCommand(9201);
        EXPECT_EQ(Selected(b), OnlyVertex(b));
        const UInt32 beeps = SysBeepCount();
        app->DoCommand(9201);
        SettleFront(k.front);
        EXPECT_EQ(app->FrontMostDocument(), k.front);
        EXPECT_EQ(SysBeepCount(), beeps + (k.beep ? 1 : 0));
        if (k.front != b) {
            EXPECT_EQ(Selected(k.front), OnlyVertex(k.front));
        }
    }
}

// Larger side onto larger side, truncated; the page is turned when the
// map's and the page's longer sides differ.
TEST(MapDocumentPageSetup, TheSinglePageScaleFitsTheLongerSidesAndSaysWhenToTurnThePage) {
    struct Case {
        SInt32 mapWidth, mapHeight, pageWidth, pageHeight;
        SInt32 scale;
        Boolean turn;
    } cases[] = {
        {2000, 1020, 500, 700, 35, TRUE},
        {1020, 2000, 500, 700, 35, FALSE},
        {2000, 1020, 700, 500, 35, FALSE},
        {1020, 2000, 700, 500, 35, TRUE},
        {300, 200, 500, 700, 233, TRUE},
        {1000, 1000, 500, 700, 70, FALSE},
        {2999, 10, 700, 500, 23, FALSE},
    };
    for (const Case& k : cases) {
        Boolean turn = !k.turn;
        EXPECT_EQ(CTQDoc::SinglePageScale(k.mapWidth, k.mapHeight, k.pageWidth, k.pageHeight, &turn), k.scale)
            << k.mapWidth << "x" << k.mapHeight << " on " << k.pageWidth << "x" << k.pageHeight;
        EXPECT_EQ(turn, k.turn) << k.mapWidth << "x" << k.mapHeight << " on " << k.pageWidth << "x" << k.pageHeight;
    }
}

// A map printed into a PDF: the page carries the footer line, the map's
// name, then " <long date> at <time with seconds>.", as pdftotext reads it
// back; the map keeps its place on the screen.
TEST_F(MapDocumentWindows, APrintedMapCarriesItsNameAndTheDateInTheFooter) {
    TQ_REQUIRE_TOOL("pdftotext");
    CTQDoc* doc = NewMap("10.7.0.1");
    SaveAsLab(doc);
    const std::string pdf = dir.File("map.pdf");
    XQtPrinter::SetPDFOutput(pdf.c_str());
    Str255 before;
    XDateTime(XDateTime::kNow).GetString_IUDate(before);
    doc->DoCommand(CDocument::cmdPrint);
    XQtPrinter::SetPDFOutput(nullptr);
    Str255 after;
    XDateTime(XDateTime::kNow).GetString_IUDate(after);

    const std::string text = tqtest::RunOracle("pdftotext -layout '" + pdf + "' -");
    // The date of the moment it printed (either side of a midnight).
    const size_t at = text.find("Lab.map " + tqtest::P(before) + " at ");
    const size_t atAfter = text.find("Lab.map " + tqtest::P(after) + " at ");
    ASSERT_TRUE(at != std::string::npos || atAfter != std::string::npos) << text;
    const size_t start = at != std::string::npos ? at : atAfter;
    const std::string line = text.substr(start, text.find('\n', start) - start);
    // The time has seconds: h:mm:ss, and the line ends with ".".
    int h = -1, m = -1, sec = -1;
    const size_t time = line.rfind(" at ");
    EXPECT_EQ(sscanf(line.c_str() + time, " at %d:%d:%d", &h, &m, &sec), 3) << line;
    EXPECT_EQ(line.back(), '.') << line;
}

// A map opened in its window and saved again keeps every vertex where the
// file had it: the window's summary bar and frame above and beside the
// map are no part of the map's coordinates.
TEST_F(MapDocumentWindows, AMapSavedFromItsWindowKeepsItsVerticesPlaces) {
    CTQDoc* made = NewMap("10.8.0.1");
    SaveAsLab(made);
    ASSERT_TRUE(made->Close(FALSE));
    const std::string before = dir.File("before.map");
    tqtest::WriteFileBytes(before, tqtest::ReadFileBytes(dir.File("Lab.map")));

    CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    XFile file(dir.File("Lab.map").c_str());
    doc->OpenFile(&file);
    Front(doc);
    doc->SetChanged(TRUE);
    ASSERT_TRUE(doc->DoSave());
    const std::string moves = tqtest::RunOracle("/usr/bin/python3 '" TQ_TEST_DATA_DIR "/map_vertex_moves.py' '" +
                                                std::string(TQ_SOURCE_DIR) + "/tests/model/data' '" + before +
                                                "' '" + dir.File("Lab.map") + "'");
    EXPECT_EQ(moves, "");
}

}  // namespace
