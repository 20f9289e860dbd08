// A network stream that hands out scripted pieces of input and records
// what is written, for the line stream and connection tests and the line
// cutter's fuzz target. Each Read gives at most the rest of the first
// queued piece; an empty queue reads as nothing yet. A read asked for zero
// or fewer bytes is counted (a real socket would take it as the peer
// closing).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "CNetStream.h"

class FakeNetStream : public CNetStream {
public:
    std::deque<std::string> itsPieces;
    std::string itsWritten;
    // Positions in the whole input after which a Read ended.
    std::vector<size_t> itsReadEnds;
    size_t itsDelivered = 0;
    SInt32 itsZeroLengthReads = 0;
    SInt16 itsReadError = 0;  // returned (once) by the next Read
    Boolean itsConnected = TRUE;
    Boolean itsWriting = FALSE;
    Boolean itsReleased = FALSE;

    void Add(const std::string& piece) { itsPieces.push_back(piece); }

    SInt16 Read(void* buffer, SInt32* len) override {
        if (*len <= 0) itsZeroLengthReads++;
        if (itsReadError != 0) {
            SInt16 e = itsReadError;
            itsReadError = 0;
            return itsResult = e;
        }
        while (!itsPieces.empty() && itsPieces.front().empty()) itsPieces.pop_front();
        if (itsPieces.empty() || *len <= 0) {
            *len = 0;
            return itsResult = 0;
        }
        std::string& front = itsPieces.front();
        size_t n = std::min(front.size(), size_t(*len));
        front.copy(static_cast<char*>(buffer), n);
        front.erase(0, n);
        *len = SInt32(n);
        itsDelivered += n;
        itsReadEnds.push_back(itsDelivered);
        return itsResult = 0;
    }
    SInt16 Write(const void* data, SInt32 len, Boolean) override {
        itsWritten.append(static_cast<const char*>(data), size_t(len));
        return 0;
    }
    Boolean Connected() override { return itsConnected; }
    Boolean Disconnected() override { return !itsConnected; }
    UInt32 LocalAddr() override { return 0x7F000001; }
    UInt16 LocalPort() override { return 1; }
    UInt32 RemoteAddr() override { return 0x7F000001; }
    UInt16 RemotePort() override { return 2; }
    SInt16 Connect(const char*, UInt16, Boolean, SInt32) override { return 0; }
    SInt16 Interrupt() override { return 0; }
    SInt16 Disconnect() override {
        itsConnected = FALSE;
        return 0;
    }
    SInt16 Release() override {
        itsReleased = TRUE;
        return 0;
    }
    Boolean IsWriting() override { return itsWriting; }
    void GetTCPState(unsigned char* text) override { text[0] = 0; }
    UInt32 GetConnectMilliseconds() override { return 0; }
    UInt32 GetActiveMilliseconds() override { return 0; }

protected:
    ~FakeNetStream() override = default;
};
