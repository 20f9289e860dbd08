// AppleTalk names: the text form (escapes, splits, field limits) and the
// lookup packets (request bytes, reading replies into the buffer).
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CNodeAddr.h"
#include "NBPUtil.h"
#include "SNBPUtil.h"
#include "TestSupport.h"
#include "XSocketDDP.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

typedef std::vector<unsigned char> Bytes;

void AppendP(Bytes& b, const std::string& s) {
    b.push_back(UInt8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

struct Tuple {
    UInt32 address;
    UInt8 enumerator;
    std::string object, type, zone;
};

Bytes Reply(UInt8 function, UInt8 id, const std::vector<Tuple>& tuples) {
    Bytes b = {UInt8(function << 4 | tuples.size()), id};
    for (const Tuple& t : tuples) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(UInt8(t.address >> shift));
        b.push_back(t.enumerator);
        AppendP(b, t.object);
        AppendP(b, t.type);
        AppendP(b, t.zone);
    }
    return b;
}

std::vector<std::string> Extract(NbpBuffer* buffer) {
    std::vector<std::string> out;
    NBPResetBuffer(buffer);
    UInt32 address;
    Str255 object, type;
    while (NBPExtractNext(buffer, &address, object, type)) {
        char text[16];
        snprintf(text, sizeof text, "%08X ", address);
        out.push_back(text + P(object) + ":" + P(type));
    }
    return out;
}

}  // namespace

TEST(SNBPUtil, ParsesAndPrintsEntityNames) {
    const std::string s32(32, 's'), s33(33, 's');
    struct Case {
        std::string text;
        bool ok;
        std::string object, type, zone, printed;  // printed "" = the text itself
    } cases[] = {
        {"printer@*", true, "printer", "=", "*", "printer:=@*"},
        {"a\\:b:Printer@Sales", true, "a:b", "Printer", "Sales", ""},
        {"a\\@b:T\\\\x@Z", true, "a@b", "T\\x", "Z", ""},
        {"o:t:u@z", true, "o:t", "u", "z", "o\\:t:u@z"},    // split at the last ':'
        {"o@x:t@z", true, "o@x", "t", "z", "o\\@x:t@z"},  // zone after the last '@'
        {"a\\qb:T@", true, "a\\qb", "T", "", "a\\\\qb:T@"},  // other escapes stay as written
        {"trail\\:T@Z\\", true, "trail:T", "=", "Z\\", "trail\\:T:=@Z\\\\"},
        {":@", true, "", "", "", ""},
        {"a:b", false, "", "", "", ""},
        {"x\\@y", false, "", "", "", ""},  // the only '@' is escaped
        {s32 + ":" + s32 + "@" + s32, true, s32, s32, s32, ""},
        {s33 + ":t@z", false, "", "", "", ""},
        {"o:" + s33 + "@z", false, "", "", "", ""},
        {"o:t@" + s33, false, "", "", "", ""},
        {std::string("o\x01:t@z"), false, "", "", "", ""},  // the parser's own marker bytes
        {std::string("o:t@z\x02", 6), false, "", "", "", ""},
        {std::string("o\0:t@z", 6), false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        NBPEntityName ent;
        tqtest::CapturingDebug debug;
        ASSERT_EQ(SNBPStringToEntity(MakeP(c.text).data(), &ent), c.ok) << c.text;
        bool tooLong = debug.itsText.find("SNBPConvertName error: obj, type or zone field too long!\r") != std::string::npos;
        EXPECT_EQ(tooLong, !c.ok && c.text.find(s33) != std::string::npos) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(P(ent.objStr), c.object) << c.text;
        EXPECT_EQ(P(ent.typeStr), c.type) << c.text;
        EXPECT_EQ(P(ent.zoneStr), c.zone) << c.text;
        Str255 text;
        SNBPEntityToString(&ent, text);
        EXPECT_EQ(P(text), c.printed.empty() ? c.text : c.printed) << c.text;
        // What is printed parses back to the same entity.
        NBPEntityName again;
        ASSERT_TRUE(SNBPStringToEntity(text, &again)) << P(text);
        EXPECT_EQ(P(again.objStr) + "|" + P(again.typeStr) + "|" + P(again.zoneStr),
                  c.object + "|" + c.type + "|" + c.zone);
    }
    EXPECT_ASSERTION(SNBPStringToEntity(nullptr, nullptr), "nbpName != NULL");
    EXPECT_ASSERTION(SNBPStringToEntity("@"_p, nullptr), "ent != NULL");
}

TEST(NBPUtil, RequestBytes) {
    NBPEntityName ent;
    ASSERT_TRUE(SNBPStringToEntity(MakeP("Printer:LaserWriter@Sales").data(), &ent));
    unsigned char packet[128];
    SInt32 length = NBPBuildPkt(kNBPLkUp, &ent, 7, 0x1234, 0x56, 0xFD, packet);
    Bytes expect = {0x21, 0x07, 0x12, 0x34, 0x56, 0xFD, 0x00};
    AppendP(expect, "Printer");
    AppendP(expect, "LaserWriter");
    AppendP(expect, "Sales");
    EXPECT_EQ(length, 10 + 7 + 11 + 5);
    EXPECT_EQ(Bytes(packet, packet + length), expect);

    ASSERT_TRUE(SNBPStringToEntity(MakeP("=:=@*").data(), &ent));
    length = NBPBuildPkt(kNBPBrRq, &ent, 0xFF, 0, 255, 2, packet);
    EXPECT_EQ(Bytes(packet, packet + length),
              (Bytes{0x11, 0xFF, 0, 0, 255, 2, 0, 1, '=', 1, '=', 1, '*'}));
}

TEST(NBPUtil, ReadsReplies) {
    NbpBuffer buffer;
    // The tasks' buffer: 100 bytes, one tuple.
    const Tuple a{0x00120A80, 1, "Printer", "LaserWriter", "Sales"};
    NBPInitBuffer(&buffer, 100, 1);
    EXPECT_FALSE(NBPReadPkt(Reply(kNBPLkUp, 7, {a}).data(), 30, &buffer, 7, MakeP("").data()));
    Bytes reply = Reply(kNBPLkUpReply, 7, {a});
    EXPECT_FALSE(NBPReadPkt(reply.data(), SInt32(reply.size()), &buffer, 8, MakeP("").data()));
    EXPECT_TRUE(NBPReadPkt(reply.data(), SInt32(reply.size()), &buffer, 7, MakeP("").data()));
    EXPECT_EQ(buffer.limit, 0);  // its one tuple is in
    EXPECT_EQ(Extract(&buffer), std::vector<std::string>{"00120A80 Printer:LaserWriter"});

    struct Case {
        const char* what;
        std::vector<Tuple> tuples;
        SInt16 limit;
        std::string zone;
        bool ok;
        std::vector<std::string> names;
    } cases[] = {
        {"duplicate address and enumerator count once",
         {a, {0x00120A80, 1, "Other", "T", "Sales"}, {0x00120A80, 2, "Second", "T", "Sales"}}, 4, "", true,
         {"00120A80 Printer:LaserWriter", "00120A80 Second:T"}},
        {"other zones are dropped with their names",
         {{0x00010100, 0, "Far", "T", "Elsewhere"}, {0x00020200, 0, "Near", "T", "sales"}}, 4, "SALES", true,
         {"00020200 Near:T"}},
        {"a star zone accepts all", {{0x00010100, 0, "Far", "T", "Elsewhere"}}, 4, "*", true, {"00010100 Far:T"}},
        {"the limit stops reading", {a, {0x00020200, 0, "Near", "T", "Sales"}}, 1, "", true,
         {"00120A80 Printer:LaserWriter"}},
        {"a 33-character name is refused", {{0x00010100, 0, std::string(33, 'x'), "T", "Z"}}, 4, "", false, {}},
    };
    for (const Case& c : cases) {
        NBPInitBuffer(&buffer, 100, c.limit);
        Bytes r = Reply(kNBPLkUpReply, 9, c.tuples);
        EXPECT_EQ(NBPReadPkt(r.data(), SInt32(r.size()), &buffer, 9, MakeP(c.zone).data()), c.ok) << c.what;
        EXPECT_EQ(Extract(&buffer), c.names) << c.what;
    }

    // Names beyond the names area (100 bytes less 16 and three entries:
    // 66) are refused, and the buffer keeps what it held before.
    NBPInitBuffer(&buffer, 100, 3);
    Bytes two = Reply(kNBPLkUpReply, 9, {{1, 0, "ab", "cd", ""}, {2, 0, std::string(32, 'x'), std::string(32, 'y'), ""}});
    EXPECT_FALSE(NBPReadPkt(two.data(), SInt32(two.size()), &buffer, 9, MakeP("").data()));
    EXPECT_EQ(Extract(&buffer), std::vector<std::string>{"00000001 ab:cd"});

    // Every cut of a reply is read without reading past it and refused: a
    // tuple count larger than the tuples present is refused once the next
    // one is due, but not when the buffer is full before it.
    Bytes full = Reply(kNBPLkUpReply, 9, {a, {0x00020200, 0, "Near", "T", "Sales"}});
    for (size_t cut = 2; cut < full.size(); ++cut) {
        Bytes part(full.begin(), full.begin() + cut);  // exactly cut bytes, for ASan
        NBPInitBuffer(&buffer, 100, 4);
        EXPECT_FALSE(NBPReadPkt(part.data(), SInt32(part.size()), &buffer, 9, MakeP("").data())) << cut;
    }
    Bytes first(full.begin(), full.begin() + 2 + 5 + 8 + 12 + 6);
    NBPInitBuffer(&buffer, 100, 1);
    EXPECT_TRUE(NBPReadPkt(first.data(), SInt32(first.size()), &buffer, 9, MakeP("").data()));
    Bytes empty = {0x30, 9};
    NBPInitBuffer(&buffer, 100, 1);
    EXPECT_TRUE(NBPReadPkt(empty.data(), 2, &buffer, 9, MakeP("").data()));
    EXPECT_FALSE(NBPReadPkt(empty.data(), 1, &buffer, 9, MakeP("").data()));
}

TEST(NBPUtil, ZoneNamesCompareWithoutCase) {
    EXPECT_TRUE(EqualZoneName(MakeP("Sales").data(), MakeP("sALES").data()));
    EXPECT_TRUE(EqualZoneName(MakeP("").data(), MakeP("x").data()));
    EXPECT_TRUE(EqualZoneName(MakeP("x").data(), MakeP("*").data()));
    EXPECT_FALSE(EqualZoneName(MakeP("Sales").data(), MakeP("Sale").data()));
    // Mac Roman letters with both cases: a-umlaut and A-umlaut.
    EXPECT_TRUE(EqualZoneName(MakeP("\x8A").data(), MakeP("\x80").data()));
}

namespace {

// An AppleTalk node on the DDP-over-UDP stand-in: it takes NBP lookups on
// the broadcast node's NBP socket (127.0.0.255, base + 2) and answers each
// from network 1, node 5, socket 253 (127.0.1.5, base + 253) when the
// object is "Printer", with the name registered in its own letter case.
class NBPResponder {
public:
    explicit NBPResponder(UInt16 base) {
        itsIn = Bound(0x7F0000FF, UInt16(base + kNBPSocket));
        itsOut = Bound(0x7F000105, UInt16(base + 253));
        itsThread = std::thread([this] { Serve(); });
    }
    ~NBPResponder() {
        itsStop = true;
        itsThread.join();
        close(itsIn);
        close(itsOut);
    }
    std::vector<unsigned char> itsRequest;  // the last lookup's DDP data

private:
    static int Bound(UInt32 ip, UInt16 port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(ip);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) ADD_FAILURE() << "bind: " << strerror(errno);
        return fd;
    }
    void Serve() {
        while (!itsStop) {
            pollfd p{itsIn, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            unsigned char d[600];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(itsIn, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 13 + 2) continue;
            itsRequest.assign(d + 13, d + n);
            const unsigned char* object = d + 13 + 7;
            if (std::string(reinterpret_cast<const char*>(object + 1), object[0]) != "Printer") continue;
            Bytes reply = Reply(kNBPLkUpReply, d[13 + 1], {{0x000105FD, 0, "PRINTER", "LaserWriter", "Sales"}});
            unsigned char out[600];
            XSocketDDP::BuildHeader(out, 0x000105FD, kNBPDDPType, UInt16(reply.size()));
            // The header names the destination; the sender is the socket's.
            std::memcpy(out + 13, reply.data(), reply.size());
            sendto(itsOut, out, 13 + reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    int itsIn = -1, itsOut = -1;
    std::atomic<bool> itsStop{false};
    std::thread itsThread;
};

}  // namespace

TEST(SNBPUtil, LooksNamesUpThroughTheDDPStandIn) {
    NBPEntityName ent;
    UInt32 address = 0;
    ASSERT_TRUE(SNBPStringToEntity(MakeP("Printer:LaserWriter@Sales").data(), &ent));
    EXPECT_FALSE(SNBPLookupName(&ent, &address));  // no AppleTalk: nothing is sent

    UInt16 base = UInt16(20000 + (getpid() % 150) * 256);
    ASSERT_TRUE(XSocketDDP::SetOverUDP(base));
    {
        NBPResponder responder(base);
        ASSERT_TRUE(SNBPLookupName(&ent, &address));
        EXPECT_EQ(address, 0x000105FDu);
        EXPECT_EQ(P(ent.objStr), "PRINTER");  // as the node registered it
        // The lookup: function 2, one tuple with our own address (network
        // 0, node 1, a dynamic socket), enumerator 0 and the name.
        ASSERT_GE(responder.itsRequest.size(), 7u);
        EXPECT_EQ(responder.itsRequest[0], 0x21);
        EXPECT_EQ(responder.itsRequest[2], 0);
        EXPECT_EQ(responder.itsRequest[3], 0);
        EXPECT_EQ(responder.itsRequest[4], 1);
        EXPECT_GE(responder.itsRequest[5], 128);
        EXPECT_EQ(responder.itsRequest.size(), 10u + 7 + 11 + 5);

        // Typed-in device addresses use it through their NBP lookup.
        CNodeAddr::NBPLookupFunc previous = CNodeAddr::SetNBPLookup(SNBPSpecifyLookup);
        CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
        SInt16 error = -1;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP("Printer:LaserWriter@Sales").data(), &error));
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(addr->IsAppleTalk());
        EXPECT_EQ(addr->GetAddress(), 0x000105FDu);
        EXPECT_FALSE(addr->SpecifyAddress(MakeP("Scanner:LaserWriter@Sales").data(), &error));  // no answer
        EXPECT_EQ(error, kSpecifyNBPNotFound);
        EXPECT_FALSE(addr->SpecifyAddress(MakeP("1/2/3").data(), &error));
        EXPECT_EQ(error, kSpecifyNotNBPName);
        CObject::ForgetCObject(&addr);
        CNodeAddr::SetNBPLookup(previous);
    }
    XSocketDDP::SetOverUDP(0);
}
