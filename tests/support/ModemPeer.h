// A Hayes modem and TAP paging terminal played by tests/support/modem_peer.py
// on a pseudo-terminal pair: the terminal's path, and the events it saw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "TestSupport.h"

namespace tqtest {

class ModemPeer {
public:
    explicit ModemPeer(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         std::string(TQ_SOURCE_DIR) + "/tests/support/modem_peer.py"};
        argv.insert(argv.end(), options.begin(), options.end());
        itsProcess = std::make_unique<PeerProcess>(argv);
        if (itsProcess->WaitForOutput("\n"))
            for (const std::string& l : SplitLines(itsProcess->Output()))
                if (l.rfind("PTY ", 0) == 0) itsPath = l.substr(4);
    }
    const std::string& Path() const { return itsPath; }
    std::string Output() const { return itsProcess->Output(); }
    // The events after the PTY line.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const std::string& l : SplitLines(Output()))
            if (l.rfind("PTY ", 0) != 0 && !l.empty()) out.push_back(l);
        return out;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : Events()) n += e.rfind(prefix, 0) == 0;
        return n;
    }

private:
    std::unique_ptr<PeerProcess> itsProcess;
    std::string itsPath;
};

}  // namespace tqtest
