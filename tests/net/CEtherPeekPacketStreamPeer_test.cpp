// tshark reads a capture file written through a file stream: frame lengths,
// the made-up Ethernet addresses, IP addresses, ports, data and times.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CEtherPeekPacketStream.h"
#include "CFileStream.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XFile.h"

namespace {

// A separator at the end yields no extra empty part, so output ending in a newline gives one line
// per frame. Empty fields in the middle are kept: "a,,b" gives three parts.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

TEST(CEtherPeekPacketStreamPeer, TsharkReadsTheFile) {
    TQ_REQUIRE_TOOL("tshark");
    tqtest::TempDir dir;
    const std::string path = dir.File("capture.pkt");
    CFileStream* file = New<CFileStream>(&CFileStream::IFileStream, nullptr, SInt32(256));
    XFile ref(path.c_str());
    file->SpecifyFile(&ref);
    file->Open(WriteStream);
    CEtherPeekPacketStream* peek =
        New<CEtherPeekPacketStream>(&CEtherPeekPacketStream::IEtherPeekPacketStream, static_cast<CStream*>(file));

    struct Datagram {
        UInt32 src, dst;
        UInt16 sport, dport;
        std::string data;
    };
    // Lengths with padding, an odd record and a plain one; ports no
    // dissector claims, so the payload shows as data.
    const std::vector<Datagram> sent = {
        {0x0A010203, 0x7F000001, 40001, 40002, "ten bytes!"},
        {0x7F000001, 0x0A010203, 40002, 40001, "nineteen bytes here"},
        {0xC0A80001, 0xC0A800FE, 50000, 50001, std::string(100, 'Z')},
    };
    // Read before the first packet and again after the last, so that the two whole-second times
    // enclose the frame stamps.
    const UInt32 before = XDateTime::GetUnixDateTime();
    peek->PutFileHeader();
    for (const Datagram& d : sent) {
        peek->PutUDPPkt(d.src, d.dst, d.sport, d.dport, d.data.data(), SInt32(d.data.size()));
        // Three milliseconds between packets give the stamps the least distance that is checked
        // below.
        MyMicroSleep(3000);
    }
    // The header holds the file size and packet count, so it is rewritten after the last packet.
    // The packet stream goes before the file stream it writes to, and the file is closed before
    // tshark opens it.
    peek->UpdateFileHeader();
    const UInt32 after = XDateTime::GetUnixDateTime();
    CObject::ForgetCObject(&peek);
    file->Close();
    CObject::ForgetCObject(&file);

    // The order of the -e options fixes the indexes into f below. With -n the addresses and ports
    // stay numeric, and stderr is dropped so that warnings do not count as frames.
    const std::string out = tqtest::RunOracle(
        "tshark -n -r '" + path +
        "' -T fields -E separator=, -e frame.len -e eth.dst -e eth.src -e ip.src -e ip.dst -e udp.srcport"
        " -e udp.dstport -e udp.length -e data.data -e frame.time_epoch 2>/dev/null");
    const std::vector<std::string> lines = Split(out, '\n');
    ASSERT_EQ(lines.size(), sent.size()) << out;
    // Headers take 14 + 20 + 8 bytes and the check sequence 4. Ten data bytes make 56, padded to
    // 64; 19 make 65 and 100 make 146.
    const std::vector<std::string> frameLengths = {"64", "65", "146"};
    double previous = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        const std::vector<std::string> f = Split(lines[i], ',');
        ASSERT_EQ(f.size(), 10u) << lines[i];
        EXPECT_EQ(f[0], frameLengths[i]) << lines[i];
        EXPECT_EQ(f[1], "50:48:4f:4e:59:21") << "PHONY!";
        EXPECT_EQ(f[2], "50:48:4f:4e:59:3f") << "PHONY?";
        const Datagram& d = sent[i];
        auto dotted = [](UInt32 a) {
            return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                   std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
        };
        EXPECT_EQ(f[3], dotted(d.src));
        EXPECT_EQ(f[4], dotted(d.dst));
        EXPECT_EQ(f[5], std::to_string(d.sport));
        EXPECT_EQ(f[6], std::to_string(d.dport));
        // The UDP length field counts its own 8-byte header.
        EXPECT_EQ(f[7], std::to_string(d.data.size() + 8));
        EXPECT_EQ(f[8], tqtest::Hex(d.data));
        // The file counts from 1904; tshark shows the Unix time.
        const double when = std::stod(f[9]);
        EXPECT_GE(when, double(before)) << f[9];
        // The later time has lost its fraction: a stamp of 1000.7 is in order when the clock read
        // 1000, hence the extra second.
        EXPECT_LE(when, double(after) + 1.0) << f[9];
        if (i > 0) {
            EXPECT_GE(when - previous, 0.003) << f[9];
        }
        previous = when;
    }
}

}  // namespace
