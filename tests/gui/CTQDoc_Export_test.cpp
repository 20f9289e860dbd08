// The map's exports from the File menu: the put-file chooser answered as a
// user would, the files written into a real folder. A table over a longer
// older file leaves exactly the new bytes under a new file; the spreadsheet
// is the devices table, a CR, then the links table; a write that fails
// part-way (a full disk) keeps the older file, or leaves none where there
// was none; and Escape in the chooser writes nothing.
#include "CTQDoc.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "CLink.h"
#include "CRouter.h"
#include "FileSizeLimit.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "XFile.h"
#include "support/MapWithDevices.h"
#include "support/QtTestFileDialog.h"
#include "support/QtTestMenus.h"
#include "support/StreamText.h"

namespace {

class MapExports : public guitest::MapWithDevices {
protected:
    // A map of two devices, the first named "café" (Mac Roman) with a
    // link that has a hardware address.
    void SetUp() override {
        MapWithDevices::SetUp();
        Open({});
        map = doc->GetInternet();
        CRouter* core = AddRouter("10.2.0.1");
        core->SetUserDefinedName("caf\x8E"_p);
        AddRouter("10.2.0.2");
        CLink* link = map->CreateUnnumberedLink(core, 3);
        const UInt8 mac[6] = {0x08, 0x00, 0x07, 0x12, 0x34, 0x56};
        link->SetPhysAddress(mac);
    }
    CRouter* AddRouter(const char* address) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(tqtest::MakeP(address).data(), &error));
        return map->AddRouter(RProbeTypeID(kPing), addr, nullptr, 0);
    }
    std::string Spreadsheet() {
        return tqtest::Printed([&](CStream* s) { map->SaveDevicesXLS(s); }) + "\r" +
               tqtest::Printed([&](CStream* s) { map->SaveLinksXLS(s); });
    }

    CInternet* map = nullptr;
    tqtest::TempDir dir;
};

TEST_F(MapExports, ANameTableOverALongerFileLeavesExactlyTheNewTableInANewFile) {
    const std::string path = dir.File("lab.ep");
    tqtest::WriteFileBytes(path, std::string(4096, 'x'));
    const ino_t older = tqtest::FileInode(path);

    qttest::AnswerNextFileDialog(path.c_str());
    doc->DoCommand(CTQDoc::cmdExportNameTable);

    // The map's own bytes: Mac Roman, CR line ends.
    EXPECT_EQ(tqtest::ReadFileBytes(path),
              "caf\x8E\tIP\t10.2.0.1\r"
              "10.2.0.2\tIP\t10.2.0.2\r"
              "caf\x8E:port3\tEthernet\t08-00-07-12-34-56\r");
    EXPECT_NE(tqtest::FileInode(path), older);
    EXPECT_EQ(tqtest::FolderNames(dir.Path()), std::vector<std::string>{"lab.ep"});
}

TEST_F(MapExports, TheSpreadsheetIsTheDevicesTableACarriageReturnAndTheLinksTable) {
    const std::string path = dir.File("lab.xls");
    qttest::AnswerNextFileDialog(path.c_str());
    doc->DoCommand(CTQDoc::cmdExportSpreadsheet);

    const std::string written = tqtest::ReadFileBytes(path);
    EXPECT_EQ(written, Spreadsheet());
    EXPECT_EQ(written.rfind("Status\tUser-Defined Name\t", 0), 0u);
    // The devices table's last row, the blank line, the links table.
    const size_t links = written.find("\r\rStatus\tDevice Name\tID\t");
    ASSERT_NE(links, std::string::npos) << written;
    EXPECT_NE(written.find("caf\x8E\t3\t", links), std::string::npos) << written;
    EXPECT_EQ(tqtest::FolderNames(dir.Path()), std::vector<std::string>{"lab.xls"});
}

// The disk fills after 64 bytes: the spreadsheet's first line does not
// fit.
TEST_F(MapExports, AWriteThatFailsKeepsTheOlderFileOrLeavesNone) {
    struct Case {
        const char* name;
        const char* older;  // NULL: no file before
    } cases[] = {{"older.xls", "the older spreadsheet\r"}, {"new.xls", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        if (c.older) tqtest::WriteFileBytes(path, c.older);
        XFile file(path.c_str());
        {
            tqtest::FileSizeLimit full(64);
            EXPECT_XTHROW(doc->DoSaveSpreadsheet(&file), EFBIG);
        }
        if (c.older)
            EXPECT_EQ(tqtest::ReadFileBytes(path), c.older);
        else
            EXPECT_FALSE(tqtest::PathExists(path));
    }
    EXPECT_EQ(tqtest::FolderNames(dir.Path()), std::vector<std::string>{"older.xls"});
    // With room again the same export goes through.
    XFile file(dir.File("older.xls").c_str());
    doc->DoSaveSpreadsheet(&file);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("older.xls")), Spreadsheet());
}

// Through the menu bar as a user goes: File > Export as > Tab-Delimited
// TEXT File..., the chooser offering the map's name with ".xls", Escape.
TEST_F(MapExports, ExportSpreadsheetFromTheFileMenuThenEscapeWritesNothing) {
    MenuHandle file = gBartender->FindMacMenu(2), exports = gBartender->FindMacMenu(139);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(exports, nullptr);
    EXPECT_TRUE(Enabled(CTQDoc::cmdExportMenu));
    EXPECT_TRUE(Enabled(CTQDoc::cmdExportNameTable));
    EXPECT_TRUE(Enabled(CTQDoc::cmdExportSpreadsheet));

    qttest::OpenMenu(file, 20, 20);
    qttest::OpenMenu(exports, 60, 60);
    const std::vector<qttest::ShownMenuItem> shown = qttest::ShownItems(exports);
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(shown[1].text, "Tab-Delimited TEXT File...");
    ASSERT_TRUE(shown[1].enabled);
    std::string suggested;
    qttest::EscapeNextFileDialog(&suggested);
    qttest::ChooseShownItem(exports, 1);
    qttest::CloseMenu(exports);
    qttest::CloseMenu(file);

    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (suggested.empty() && std::chrono::steady_clock::now() < bound) Turns(1);
    Str255 name;
    doc->GetName(name);
    const std::string expected = "/" + tqtest::P(name) + ".xls";
    ASSERT_GE(suggested.size(), expected.size()) << suggested;
    EXPECT_EQ(suggested.substr(suggested.size() - expected.size()), expected);
    EXPECT_FALSE(tqtest::PathExists(suggested));
}

}  // namespace
