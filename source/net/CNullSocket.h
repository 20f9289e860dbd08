// The inert socket that stands in while there is no real one: it sends
// nothing, never receives, and reports port 0. An envelope holds one while
// its real socket is closed or could not be opened.
#pragma once

#include "CSocket.h"

class CNullSocket : public CSocket {
public:
    void INullSocket() { ISocket(1, kNoSocketType); }
    // Nothing ever arrives.
    void AddWaits(XWaitSet&) override {}

protected:
    ~CNullSocket() override = default;
};
