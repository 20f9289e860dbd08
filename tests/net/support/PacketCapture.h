// tshark capturing on an interface for a peer test, one line per packet
// with the fields asked for (tab-separated, as tshark writes them).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestPeers.h"

namespace tqtest {

// tshark on an interface, one line per captured packet with the fields
// asked for.
class PacketCapture {
public:
    PacketCapture(const std::string& interface, const std::string& filter, const std::vector<std::string>& fields) {
        std::vector<std::string> argv = {"tshark", "-i", interface, "-n", "-l", "-f", filter, "-T", "fields"};
        for (const std::string& f : fields) {
            argv.push_back("-e");
            argv.push_back(f);
        }
        itsPeer = std::make_unique<PeerProcess>(argv);
        // dumpcap is capturing only once tshark says the capture started,
        // which on a busy machine may take long: the bound is for a tshark
        // that never starts.
        EXPECT_TRUE(itsPeer->WaitForOutput("Capture started", kPeerPatienceMs)) << itsPeer->Output();
    }
    // The packet lines, once `count` are there (or after as long as a busy
    // machine may take to bring them), and after a further `extraMs` for
    // any that should not be.
    std::vector<std::string> Lines(size_t count, int extraMs = 300) {
        const auto start = std::chrono::steady_clock::now();
        while (Read().size() < count && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kPeerPatienceMs))
            usleep(20000);
        usleep(useconds_t(extraMs) * 1000);
        return Read();
    }

    std::string Text() const { return itsPeer->Output(); }

private:
    std::vector<std::string> Read() const {
        std::vector<std::string> lines;
        std::istringstream in(itsPeer->Output());
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.find("Capturing on") == std::string::npos &&
                line.find("unning as user") == std::string::npos && isdigit(static_cast<unsigned char>(line[0])))
                lines.push_back(line);
        return lines;
    }
    std::unique_ptr<PeerProcess> itsPeer;
};

}  // namespace tqtest
