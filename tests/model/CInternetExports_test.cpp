// The map's exports, read back as a spreadsheet would: Python's csv reader
// (excel-tab dialect, carriage-return line ends) splits what the tables
// wrote into rows and fields.
#include <string>

#include "CDeviceUserList.h"
#include "CLink.h"
#include "XMemory.h"
#include "support/MapFixture.h"
#include "support/StreamText.h"

namespace {

using tqtest::MakeP;
using tqtest::MapDevice;
using tqtest::P;

// Each test fills a map with devices and links, lets one of the map's save methods write into a
// stream, and compares the result with literal text. ReadBack takes the written bytes through a
// file in itsDir to a Python script, which prints each row as a Python list. The expected strings
// are therefore Python notation inside C++ literals, with two levels of escapes. The name table is
// also compared byte for byte, without Python.
class ExportsTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        MakeMap();
    }
    // What the export wrote, as the csv reader's rows (one repr per line).
    std::string ReadBack(void (CInternet::*save)(CStream*)) {
        CInternet* map = itsMap;
        // The three tables share one signature, so a pointer to the save method is enough to serve
        // them all.
        std::string bytes = tqtest::Printed([map, save](CStream* s) { (map->*save)(s); });
        // The file name is the same at each call, so a second ReadBack in a test replaces the
        // first export.
        tqtest::WriteFileBytes(itsDir.File("export.txt"), bytes);
        return tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/read_tab_table.py " + itsDir.File("export.txt"));
    }
    static void AddAddress(CLink* link, const char* text) {
        SKNodeAddr addr;
        SInt16 error = 0;
        // A failed ASSERT leaves only this helper, and the test goes on without the address; it
        // also needs the helper to return void.
        ASSERT_TRUE(addr->SpecifyAddress(MakeP(text).data(), &error)) << text;
        // Each address gets the same 24-bit mask, AppleTalk ones included; the expected tables
        // show no mask.
        link->AddLinkAddress(addr, 0xFFFFFF00);
    }
    tqtest::TempDir itsDir;
};

// Twelve columns, in the order the rows below must follow.
const char kDeviceHeader[] =
    "['Status', 'User-Defined Name', 'Address', 'Probe Type', 'DNS/NBP Name', 'sysUpTime', 'sysName', "
    "'sysDescr', 'sysContact', 'sysLocation', 'Comment', 'User List']\n";
const char kLinkHeader[] =
    "['Status', 'Device Name', 'ID', 'ifDescr', 'ifSpeed', 'ifMtu', 'Addresses', 'ifLastChange', "
    "'Physical Address']\n";

TEST_F(ExportsTest, AnEmptyMapWritesTheHeadersAlone) {
    EXPECT_EQ(ReadBack(&CInternet::SaveDevicesXLS), kDeviceHeader);
    EXPECT_EQ(ReadBack(&CInternet::SaveLinksXLS), kLinkHeader);
    // The name table has no header row, so an empty map leaves it without a single byte.
    EXPECT_EQ(tqtest::Printed([&](CStream* s) { itsMap->SaveNameTable(s); }), "");
}

TEST_F(ExportsTest, TheDeviceTableHasOneRowPerDeviceWithItsTextsKeptInTheirColumns) {
    // The tab in the second name would start a new column if it were written as it is; the cell
    // reads "night shift".
    itsUsers->itsUsers = {{"ops", 1}, {"night\tshift", 2}};
    // This device is left bare to show what missing values look like: n/a for the up time and
    // empty cells for the texts.
    Add("10.0.0.1");
    MapDevice* labelled = Add("12/34", kPing);
    labelled->SetUserDefinedName("core\trouter"_p);
    labelled->SetDNSNBPName("core@zone"_p);
    labelled->SetSysText(CRouter::kSysName, "core"_p);
    // A return would end the row, so it is written as a vertical tab, which the reader shows as
    // \x0b.
    labelled->SetSysText(CRouter::kSysDescr, "two\rlines"_p);
    labelled->SetSysText(CRouter::kSysContact, "noc"_p);
    labelled->SetSysText(CRouter::kSysLocation, "rack 4"_p);
    // Ten days, three hours, 45 minutes and 45 seconds.
    labelled->ValidateSysUpTime(87754500);
    // The part before the x's has 18 characters, which leaves room for 237 of the 300 within the
    // limit of 255.
    const std::string comment = "first line\rsecond\x01" + std::string(300, 'x');
    Handle h = XNewHandle(comment.data(), SInt32(comment.size()));
    labelled->SetUserComment(h);
    XDisposeHandle(h);
    // Each filter is written as four hex digits before the recipient's name, and each entry, the
    // last one too, is followed by a comma and a blank.
    labelled->GetUserList()->AddUserFilter(1, RUserFilter{0x0003, 0, 0, 0});
    labelled->GetUserList()->AddUserFilter(2, RUserFilter{0x0120, 0, 0, 0});

    // The comment is cut to 255 characters, its line end and control
    // character made harmless.
    EXPECT_EQ(ReadBack(&CInternet::SaveDevicesXLS),
              std::string(kDeviceHeader) +
                  "['Unknown', '', '10.0.0.1', 'Ping', '', 'n/a', '', '', '', '', '', '']\n"
                  "['Unknown', 'core router', '12/34', 'Ping', 'core@zone', '10 days, 3 hours, 45 minutes, 45 seconds', "
                  "'core', 'two\\x0blines', 'noc', 'rack 4', 'first line\\x0bsecond~" +
                  std::string(255 - 18, 'x') + "', '0003: ops, 0120: night shift, ']\n");
}

// Texts from agents and name servers that begin like a formula are read
// back by the spreadsheet as the text they are, led by an apostrophe, in
// both tables; the same characters inside a text change nothing.
TEST_F(ExportsTest, TextsThatBeginLikeAFormulaAreWrittenAsText) {
    MapDevice* device = Add("10.0.0.1");
    device->SetUserDefinedName("-1"_p);
    device->SetDNSNBPName("@evil.example"_p);
    device->SetSysText(CRouter::kSysName, "=HYPERLINK(\"http://evil.example\",\"x\")"_p);
    device->SetSysText(CRouter::kSysDescr, "+cmd|' /C calc'!A0"_p);
    // The leading tab counts as well: it turns into a blank, and the apostrophe goes in front of
    // that.
    device->SetSysText(CRouter::kSysContact, "\t=1+1"_p);
    // The equals sign is not the first character here, so the cell stays as it is.
    device->SetSysText(CRouter::kSysLocation, "rack=4"_p);
    CLink* link = itsMap->CreateUnnumberedLink(device, 2);
    link->SetIfDescr("=1+1"_p);

    // Python picks the quotes by content: a text with only apostrophes is shown in double quotes,
    // while the HYPERLINK text holds both kinds and is shown in single quotes with its apostrophe
    // escaped.
    EXPECT_EQ(ReadBack(&CInternet::SaveDevicesXLS),
              std::string(kDeviceHeader) +
                  "['Unknown', \"'-1\", '10.0.0.1', 'Ping', \"'@evil.example\", 'n/a', "
                  "'\\'=HYPERLINK(\"http://evil.example\",\"x\")', \"'+cmd|' /C calc'!A0\", \"' =1+1\", 'rack=4', '', "
                  "'']\n");
    // The device's name stands in this table too and gets the same apostrophe there.
    EXPECT_EQ(ReadBack(&CInternet::SaveLinksXLS),
              std::string(kLinkHeader) + "['UP', \"'-1\", '2', \"'=1+1\", '0', '0', '', 'n/a', 'n/a']\n");
}

TEST_F(ExportsTest, TheLinkTableHasOneRowPerLinkWithItsAddressesInOneCell) {
    MapDevice* first = Add("10.0.0.1");
    first->SetUserDefinedName("edge"_p);
    MapDevice* second = Add("10.0.0.2");
    CLink* three = itsMap->CreateUnnumberedLink(first, 7);
    three->SetIfDescr("eth0\tuplink"_p);
    three->SetReportedSpeed(100000000);
    three->SetMTU(1500);
    // The three addresses share one cell, each followed by a vertical tab, so the cell also ends
    // with one.
    AddAddress(three, "10.1.0.1");
    AddAddress(three, "10.2.0.1");
    AddAddress(three, "10.3.0.1");
    const UInt8 mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    three->SetPhysAddress(mac);
    // Without speed, MTU or physical address the link shows 0, 0 and n/a. The rows go device by
    // device, so this link 9 comes before link 1 of the second device.
    CLink* bare = itsMap->CreateUnnumberedLink(first, 9);
    bare->SetStatus(kLinkDown);
    CLink* other = itsMap->CreateUnnumberedLink(second, 1);
    // The second device has no name of its own, and its cell stays empty; the address is not put
    // in its place.
    other->SetStatus(kLinkAcked);

    EXPECT_EQ(ReadBack(&CInternet::SaveLinksXLS),
              std::string(kLinkHeader) +
                  "['UP', 'edge', '7', 'eth0 uplink', '100000000', '1500', "
                  "'10.1.0.1\\x0b10.2.0.1\\x0b10.3.0.1\\x0b', 'n/a', '00-1A-2B-3C-4D-5E']\n"
                  "['DOWN', 'edge', '9', '', '0', '0', '', 'n/a', 'n/a']\n"
                  "['ACK', '', '1', '', '0', '0', '', 'n/a', 'n/a']\n");
}

TEST_F(ExportsTest, TheNameTableListsEveryAddressWithItsName) {
    MapDevice* atalk = Add("12/34");
    atalk->SetUserDefinedName("core"_p);
    // Here, unlike in the link table, a device without a name is listed under its address.
    Add("10.0.0.2");
    // A link is named after its device and its index, core:port3, and its rows come after those of
    // all the devices.
    CLink* link = itsMap->CreateUnnumberedLink(atalk, 3);
    const UInt8 mac[6] = {0x08, 0x00, 0x07, 0x12, 0x34, 0x56};
    link->SetPhysAddress(mac);
    AddAddress(link, "10.9.0.1");
    // The slash of the AppleTalk form becomes a point in the table: 200/7 is written 200.7.
    AddAddress(link, "200/7");

    // The raw text is checked first, because the csv reader would hide which separators and line
    // ends were written.
    std::string table = tqtest::Printed([&](CStream* s) { itsMap->SaveNameTable(s); });
    EXPECT_EQ(table,
              "core\tAppleTalk\t12.34\r"
              "10.0.0.2\tIP\t10.0.0.2\r"
              "core:port3\tEthernet\t08-00-07-12-34-56\r"
              "core:port3\tIP\t10.9.0.1\r"
              "core:port3\tAppleTalk\t200.7\r");
    EXPECT_EQ(ReadBack(&CInternet::SaveNameTable),
              "['core', 'AppleTalk', '12.34']\n"
              "['10.0.0.2', 'IP', '10.0.0.2']\n"
              "['core:port3', 'Ethernet', '08-00-07-12-34-56']\n"
              "['core:port3', 'IP', '10.9.0.1']\n"
              "['core:port3', 'AppleTalk', '200.7']\n");
}

}  // namespace
