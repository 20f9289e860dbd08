// Devices named by pasted text: the two line forms, the recognisers, the
// duplicates and the line buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CImportDeviceList.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

struct ImportEntry {
    std::string name;
    NodeAddrType kind;
    UInt32 address;
    bool operator==(const ImportEntry& o) const { return name == o.name && kind == o.kind && address == o.address; }
};

std::ostream& operator<<(std::ostream& os, const ImportEntry& e) {
    return os << "{\"" << e.name << "\", " << e.kind << ", 0x" << std::hex << e.address << std::dec << "}";
}

constexpr UInt32 ImportIP(UInt32 a, UInt32 b, UInt32 c, UInt32 d) { return a << 24 | b << 16 | c << 8 | d; }
constexpr UInt32 ImportAT(UInt32 network, UInt32 node) { return network << 16 | node << 8; }

// Imports text; accepted tells whether any line was.
std::vector<ImportEntry> ImportText(const std::string& text, bool* accepted = nullptr) {
    SKForgetObject<CImportDeviceList> list(New<CImportDeviceList>(&CImportDeviceList::IImportDeviceList));
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    const bool ok = list->ImportDevices(h);
    XDisposeHandle(h);
    if (accepted) *accepted = ok;
    std::vector<ImportEntry> out;
    for (SInt16 n = 1; n <= list->GetNumItems(); ++n) {
        Str255 name;
        CNodeAddr* address = nullptr;
        list->GetNthDevice(n, name, &address);
        out.push_back({tqtest::P(name), address->GetTransport(), address->GetAddress()});
    }
    return out;
}

struct ImportCase {
    std::string text;
    std::vector<ImportEntry> entries;
};

TEST(ImportDeviceList, ReadsFreeTextAndPingUtilityLines) {
    const ImportCase cases[] = {
        {"router1 10.1.2.3", {{"router1", kIPTransport, ImportIP(10, 1, 2, 3)}}},
        {"10.1.2.3", {{"", kIPTransport, ImportIP(10, 1, 2, 3)}}},
        {"web", {{"web", kIPTransport, 0}}},
        // "a" is too short for a name.
        {"a 10.0.0.1", {{"", kIPTransport, ImportIP(10, 0, 0, 1)}}},
        {"host 10.0.0.256 10.0.0.1", {{"host", kIPTransport, ImportIP(10, 0, 0, 1)}}},
        {"up since 09:00 on mail.example.com [192.168.7.20]",
         {{"up", kIPTransport, ImportIP(192, 168, 7, 20)}}},
        // Every start is tried: past the octet that would wrap a 32-bit
        // read (and be taken as 1), 97.0.0.1 is the first address.
        {"4294967297.0.0.1", {{"", kIPTransport, ImportIP(97, 0, 0, 1)}}},
        {"0.0.0.0", {}},
        // Names: no empty label, no label of 64 or more (the first start
        // that gives a name wins), ASCII letters only.
        {"a..b", {}},
        {"x" + std::string(63, 'y') + ".org", {{std::string(63, 'y') + ".org", kIPTransport, 0}}},
        {"x" + std::string(62, 'y') + ".org", {{"x" + std::string(62, 'y') + ".org", kIPTransport, 0}}},
        {"\x8A\x8Ehost", {{"host", kIPTransport, 0}}},
        // The same address twice gives one entry; a name alone never
        // counts as a duplicate.
        {"r1 10.0.0.5\rr2 10.0.0.5\rweb\rweb", {{"r1", kIPTransport, ImportIP(10, 0, 0, 5)},
                                                {"web", kIPTransport, 0},
                                                {"web", kIPTransport, 0}}},
        // Tab-separated: three fields then a tab.
        {"host1\tx\t10.0.0.9\t", {{"host1", kIPTransport, ImportIP(10, 0, 0, 9)}}},
        {"host1\t\t\tx\t10.0.0.9", {{"host1", kIPTransport, ImportIP(10, 0, 0, 9)}}},
        {"Office\tPrinter\tLobby\t65280/12", {{"Office:Printer@Lobby", kAppleTalkTransport, ImportAT(65280, 12)}}},
        {"Office\tPrinter\tLobby\t$FF00/C", {{"Office:Printer@Lobby", kAppleTalkTransport, ImportAT(65280, 12)}}},
        {"Office\tPrinter\tLobby\to177400/14", {{"Office:Printer@Lobby", kAppleTalkTransport, ImportAT(65280, 12)}}},
        {"Office\tUnknown\tLobby\t100/1", {{"", kAppleTalkTransport, ImportAT(100, 1)}}},
        {"Off:ice\tPrinter\tLobby\t100/1", {{"Off\\:ice:Printer@Lobby", kAppleTalkTransport, ImportAT(100, 1)}}},
        // Out of range: network above 65535, node 0 or above 255.
        {"Office\tPrinter\tLobby\t65536/1", {{"Office", kIPTransport, 0}}},
        {"Office\tPrinter\tLobby\t5/0", {{"Office", kIPTransport, 0}}},
        {"Office\tPrinter\tLobby\t5/256", {{"Office", kIPTransport, 0}}},
        // A line of the tab form that fits neither record is searched only
        // up to the end of its first field.
        {"12\tname\tzone\tnot-an-address 10.9.9.9", {}},
        {"  note\tname\tzone\tnot-an-address 10.9.9.9", {{"note", kIPTransport, 0}}},
    };
    for (const ImportCase& c : cases) EXPECT_EQ(ImportText(c.text), c.entries) << "\"" << c.text << "\"";
}

TEST(ImportDeviceList, RecognisersReadFromTheStart) {
    struct ImportAddressCase {
        const char* text;
        bool ok;
        UInt32 address;
    };
    const ImportAddressCase ips[] = {{"10.1.2.3", true, ImportIP(10, 1, 2, 3)}, {"10.1.2.3junk", true, ImportIP(10, 1, 2, 3)},
                          {"4294967297.0.0.1", false, 0},       {"1.2.4294967552.4", false, 0},
                          {"10.1.2", false, 0},                 {"10.1.2.256", false, 0},
                          {"0.0.0.0", false, 0},                {"255.255.255.255", false, 0},
                          {"-1.2.3.4", false, 0},               {" 10.1.2.3", true, ImportIP(10, 1, 2, 3)}};
    for (const ImportAddressCase& c : ips) {
        UInt32 address = 0;
        EXPECT_EQ(bool(CImportDeviceList::IsIPAddress(c.text, &address)), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
    const ImportAddressCase ats[] = {{"65280/12", true, ImportAT(65280, 12)}, {"$ff00/c", true, ImportAT(65280, 12)},
                          {"o177400/14", true, ImportAT(65280, 12)}, {"0/255", true, ImportAT(0, 255)},
                          {"1/0", false, 0},                  {"65536/1", false, 0},
                          {"$10000/1", false, 0},             {"4294967297/1", false, 0},
                          {"o8/1", false, 0},                 {"12", false, 0}};
    for (const ImportAddressCase& c : ats) {
        UInt32 address = 0;
        EXPECT_EQ(bool(CImportDeviceList::IsATAddress(c.text, &address)), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
    // Four labels of 63 bytes and their three points: the longest name.
    const std::string label(63, 'a');
    const std::string kLongName = label + "." + label + "." + label + "." + label;
    struct ImportNameCase {
        std::string text;
        SInt16 length;  // 0: refused
    };
    const ImportNameCase names[] = {{"ab", 2},           {"a", 0},           {"9lives", 0},   {"host-1.example.com x", 18},
                              {"host..com", 0},    {"host.", 5},        {"r\\x", 0}, {kLongName, 255},
                              {kLongName + "b", 0}, {"a" + std::string(63, 'b'), 0}};
    for (const ImportNameCase& c : names) {
        SInt16 length = 0;
        EXPECT_EQ(bool(CImportDeviceList::IsDNSName(c.text.c_str(), &length)), c.length > 0) << c.text;
        if (c.length > 0) {
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
}

TEST(ImportDeviceList, LinesEndAtReturnsAndLineFeedsAndAtTheBuffer) {
    // CR LF leaves an empty line between, which is declined; the last line
    // needs no end.
    bool accepted = false;
    EXPECT_EQ(ImportText("r1 10.0.0.1\r\nr2 10.0.0.2\nr3 10.0.0.3", &accepted),
              (std::vector<ImportEntry>{{"r1", kIPTransport, ImportIP(10, 0, 0, 1)},
                                  {"r2", kIPTransport, ImportIP(10, 0, 0, 2)},
                                  {"r3", kIPTransport, ImportIP(10, 0, 0, 3)}}));
    EXPECT_TRUE(accepted);

    // 749 bytes fill the buffer with its terminator: the rest of a longer
    // line is the next line, so an address across the cut is read as its
    // two halves.
    const std::string pad(745, ' ');
    EXPECT_EQ(ImportText(pad + "r1 10.0.0.7"),
              (std::vector<ImportEntry>{{"r1", kIPTransport, 0}, {"", kIPTransport, ImportIP(0, 0, 0, 7)}}));
    // A full line's own end makes no empty line; the first start that
    // gives a name is the last label's 63 bytes.
    EXPECT_EQ(ImportText(std::string(749, 'x') + "\rr9 10.0.0.9"),
              (std::vector<ImportEntry>{{std::string(63, 'x'), kIPTransport, 0}, {"r9", kIPTransport, ImportIP(10, 0, 0, 9)}}));
}

TEST(ImportDeviceList, BlankTextAcceptsNothing) {
    for (const std::string text : {"", "\r\r\n\n", "   \t \r \t\t\t\r", "- , ; !"}) {
        bool accepted = true;
        EXPECT_TRUE(ImportText(text, &accepted).empty()) << "\"" << text << "\"";
        EXPECT_FALSE(accepted) << "\"" << text << "\"";
    }
}

}  // namespace
