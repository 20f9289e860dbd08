#include "SocketTestSupport.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "TestSupport.h"

namespace tqtest {

void DatagramLog::ProviderChanged(CCollaborator*, SInt32 reason, void* info) {
    if (reason != CSocket::kSocketDataReceived) {
        itsSeen.push_back({reason, nullptr, std::string(), 0, 0, 0, XTimeStamp(), FALSE});
        return;
    }
    CSocket* s = static_cast<CSocket*>(info);
    itsSeen.push_back({reason, s, std::string(reinterpret_cast<const char*>(s->GetPkt()), size_t(s->GetLength())),
                       s->GetSource(), s->GetType(), s->GetRTT(), s->GetTimestamp(), s->IsUnreachable()});
}

std::vector<Datagram> DatagramLog::Take() {
    std::vector<Datagram> seen;
    seen.swap(itsSeen);
    return seen;
}

Listening::Listening(CCollaborator* provider)
    : itsProvider(provider), itsLog(New<DatagramLog>(&DatagramLog::IDatagramLog)) {
    itsLog->DependUpon(provider);
}

Listening::~Listening() {
    if (itsLog->IsProvider(itsProvider)) itsLog->CancelDependency(itsProvider);
    CObject::ForgetCObject(&itsLog);
}

PlainUDP::PlainUDP(UInt32 addr, UInt16 port) {
    itsFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(addr);
    EXPECT_EQ(bind(itsFd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0) << errno;
    socklen_t len = sizeof(sa);
    getsockname(itsFd, reinterpret_cast<sockaddr*>(&sa), &len);
    itsPort = ntohs(sa.sin_port);
}

PlainUDP::~PlainUDP() { close(itsFd); }

void PlainUDP::SendTo(UInt16 port, const std::string& bytes, UInt32 addr) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(addr);
    ASSERT_EQ(sendto(itsFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              ssize_t(bytes.size()))
        << errno;
}

std::string PlainUDP::ReceiveFrom(UInt32* addr, UInt16* port, int timeoutMs) {
    pollfd p{itsFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return std::string();
    char buf[70000];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    ssize_t n = recvfrom(itsFd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::string();
    if (addr) *addr = ntohl(from.sin_addr.s_addr);
    if (port) *port = ntohs(from.sin_port);
    return std::string(buf, size_t(n));
}

namespace {

std::vector<std::string>* gRecordedLines = nullptr;

void RecordLine(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
    if (gRecordedLines != nullptr) gRecordedLines->push_back(DispatcherInstalled::Format(kind, format, args));
}

}  // namespace

std::string DispatcherInstalled::Format(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) {
    std::string text;
    UPrintf::VFormat([](void* data, const char* bytes, SInt32 len) { static_cast<std::string*>(data)->append(bytes, size_t(len)); },
                     &text, format, args);
    return (kind ? P(kind) : std::string("****")) + "|" + text;
}

void (*DispatcherInstalled::cInstallModel)(std::vector<std::string>* lines) = nullptr;
void (*DispatcherInstalled::cRemoveModel)() = nullptr;

DispatcherInstalled::DispatcherInstalled() : itsOldStep(UServerLog::GetLineStep()) {
    gRecordedLines = &itsLines;
    UServerLog::InstallLineStep(&RecordLine);
    if (cInstallModel) cInstallModel(&itsLines);
}

DispatcherInstalled::~DispatcherInstalled() {
    if (cRemoveModel) cRemoveModel();
    UServerLog::InstallLineStep(itsOldStep);
    gRecordedLines = nullptr;
}

std::vector<Report>& RecordingReporter::Reports() {
    static std::vector<Report> reports;
    return reports;
}

}  // namespace tqtest
