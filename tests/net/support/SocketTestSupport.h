// Fixtures for the socket tests: a dependent that keeps a copy of every
// datagram its socket broadcasts, plain kernel sockets to talk to ours,
// and a recorder of event lines.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "CSocketEnvelope.h"
#include "UServerLog.h"

namespace tqtest {

// One broadcast as the dependent saw it, copied during the broadcast (for
// another change than 0x7000 only its reason).
struct Datagram {
    SInt32 reason;
    CSocket* holder;
    std::string data;
    UInt32 source;
    UInt16 type;
    SInt32 rtt;
    XTimeStamp when;
    Boolean unreachable;  // a report that a datagram went nowhere
};

class DatagramLog : public CCollaborator {
public:
    void IDatagramLog() { ICollaborator(); }
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // The broadcasts since the last Take, and forgets them.
    std::vector<Datagram> Take();

    std::vector<Datagram> itsSeen;

protected:
    ~DatagramLog() override = default;
};

// A dependent of `provider` for the life of the object.
class Listening {
public:
    explicit Listening(CCollaborator* provider);
    ~Listening();
    std::vector<Datagram> Take() { return itsLog->Take(); }
    DatagramLog* Log() const { return itsLog; }

private:
    CCollaborator* itsProvider;
    DatagramLog* itsLog;
};

// A plain UDP socket bound to an address of 127/8 (by default 127.0.0.1 on
// a port the kernel picks).
class PlainUDP {
public:
    explicit PlainUDP(UInt32 addr = 0x7F000001, UInt16 port = 0);
    ~PlainUDP();
    UInt16 Port() const { return itsPort; }
    int Fd() const { return itsFd; }
    void SendTo(UInt16 port, const std::string& bytes, UInt32 addr = 0x7F000001);
    // One datagram within the time limit, with the sender's address and
    // port; empty when none came.
    std::string ReceiveFrom(UInt32* addr = nullptr, UInt16* port = nullptr, int timeoutMs = 2000);

private:
    int itsFd;
    UInt16 itsPort;
};

// Keeps every event line, as "kind|text", for the life of the object: the
// lines of the transport layer (through UServerLog) and, in programs that
// hold the map model, those of the event-line dispatcher, since the model
// tests' support installs a recording dispatcher as gInternetDispatcher
// through the two steps below.
class DispatcherInstalled {
public:
    // One line as it is kept.
    static std::string Format(const unsigned char* kind, const char* format, const UPrintf::ArgList& args);

    DispatcherInstalled();
    ~DispatcherInstalled();
    std::vector<std::string>& Lines() { return itsLines; }

    // Puts a dispatcher that records into the given lines in place, and
    // takes it away again; NULL in programs without the map model.
    static void (*cInstallModel)(std::vector<std::string>* lines);
    static void (*cRemoveModel)();

private:
    std::vector<std::string> itsLines;
    UServerLog::LineStep itsOldStep;
};

// An error reporter that keeps every report.
struct Report {
    CSocketEnvelope* envelope;
    SInt32 code;
    SocketError kind;
    bool operator==(const Report&) const = default;
};

class RecordingReporter : public CSocketError {
public:
    void IRecordingReporter() {}
    void ReportError(CSocketEnvelope* envelope, SInt32 code, SocketError kind) override {
        Reports().push_back({envelope, code, kind});
    }
    // Every report of the run, oldest first.
    static std::vector<Report>& Reports();

protected:
    ~RecordingReporter() override = default;
};

// A socket holding one datagram exactly as a real socket leaves it after
// Receive (an ICMP socket keeps the round-trip time and no data).
class HeldDatagram : public CSocket {
public:
    void IHeldDatagram(SocketType type, SInt32 id) {
        ISocket(1500, type);
        itsSocketID = id;
    }
    void Hold(UInt32 source, UInt16 pktType, const std::string& data, Boolean unreachable, SInt32 rtt = 0) {
        itsSource = source;
        itsPktType = pktType;
        itsPktLen = SInt32(data.size());
        std::copy(data.begin(), data.end(), itsPkt);
        itsUnreachable = unreachable;
        itsRTT = rtt;
    }
    Boolean IsUnreachable() override { return itsUnreachable; }

protected:
    ~HeldDatagram() override = default;

private:
    Boolean itsUnreachable = FALSE;
};

}  // namespace tqtest
