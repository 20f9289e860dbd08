// Datagram intake: datagrams per second received, time-stamped and handed
// to their broadcast through the server core's polling path (an envelope
// around a UDP socket, polled as the server-core poll does), beside a plain
// recvmmsg loop draining the same socket in the same run. Each iteration
// queues a batch on the socket first (not timed), then drains it (timed).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "CSocketEnvelope.h"
#include "CUDPSocket.h"
#include "XSocketUDP.h"

namespace {

// Measures what the envelope's polling path costs over a bare recvmmsg loop. Both benchmarks build
// an Intake, which holds an envelope with a real UDP socket, a Counter that depends on it, and a
// sender connected to it over loopback. Fill queues a batch while timing is paused; the timed part
// then drains it, either through Poll, where the Counter tells when the batch is complete, or
// straight from the envelope's descriptor. Either loop gives up when datagrams stop arriving and
// reports them lost.
constexpr int kBatch = 4096;
constexpr int kDatagramSize = 100;  // about a small SNMP trap

class Counter : public CCollaborator {
public:
    void ICounter() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        CSocket* s = static_cast<CSocket*>(info);
        // The reason is tested first, so info is used as a socket only for received data. A
        // datagram without a valid time stamp is not counted and ends up reported as lost.
        if (reason == CSocket::kSocketDataReceived && s->GetTimestamp().IsValid()) {
            ++itsCount;
            itsBytes += s->GetLength();
        }
    }
    int64_t itsCount = 0;
    int64_t itsBytes = 0;

protected:
    ~Counter() override = default;
};

struct Intake {
    CSocketEnvelope* envelope = nullptr;
    Counter* counter = nullptr;
    int fd = -1;
    int sender = -1;

    Intake() {
        // Port 0 leaves the choice to the system, which is why the sender below asks the envelope
        // for its port number.
        envelope = New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope, CSocketEnvelope::kSocketProtoUDP, UInt16(0));
        envelope->CreateRealSocket();
        counter = New<Counter>(&Counter::ICounter);
        counter->DependUpon(envelope);
        fd = static_cast<CUDPSocketX*>(envelope->GetImplementation())->GetXSocket()->GetSocketID();
        // Room for a whole batch (as root; otherwise the system's limit).
        int size = 64 << 20;
        // A whole batch is queued before anything reads it, and UDP drops what does not fit. The
        // payload alone is 409,600 bytes, and the kernel charges its own overhead for each
        // datagram on top.
        if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) < 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(envelope->GetSocketPortNum());
        to.sin_addr.s_addr = htonl(0x7F000001);
        // With the destination fixed by connect, the messages in Fill need no address of their
        // own.
        connect(sender, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    ~Intake() {
        close(sender);
        // The counter depends on the envelope, so it is released first.
        CObject::ForgetCObject(&counter);
        CObject::ForgetCObject(&envelope);
    }

    void Fill() {
        static char payload[kDatagramSize];
        std::vector<mmsghdr> msgs(kBatch);
        std::vector<iovec> pieces(kBatch);
        for (int i = 0; i < kBatch; ++i) {
            pieces[i] = {payload, sizeof(payload)};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_iov = &pieces[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        // One call may send fewer than asked: Linux takes at most 1024 messages at a time, so a
        // batch needs at least four calls. An error ends the loop, and the drain then comes up
        // short.
        for (int sent = 0; sent < kBatch;) {
            int n = sendmmsg(sender, msgs.data() + sent, unsigned(kBatch - sent), 0);
            if (n <= 0) break;
            sent += n;
        }
    }
};

void BM_PollingPath(benchmark::State& state) {
    Intake intake;
    // Taken after the Intake is built, so its own allocations do not count towards the heap growth
    // per datagram.
    size_t heapBefore = mallinfo2().uordblks;
    for (auto _ : state) {
        state.PauseTiming();
        intake.Fill();
        int64_t target = intake.counter->itsCount + kBatch;
        state.ResumeTiming();
        // As the server core polls: at most 76 per socket per turn.
        int idle = 0;
        // Progress resets idle, so only 1000 empty polls in a row end the wait. At 76 a turn a
        // full batch takes at least 54 polls.
        while (intake.counter->itsCount < target && idle < 1000) {
            int64_t before = intake.counter->itsCount;
            intake.envelope->Poll();
            idle = intake.counter->itsCount == before ? idle + 1 : 0;
        }
        if (intake.counter->itsCount < target) state.SkipWithError("datagrams lost");
    }
    state.SetItemsProcessed(intake.counter->itsCount);
    state.counters["heap_bytes_per_datagram"] =
        double(mallinfo2().uordblks - heapBefore) / double(intake.counter->itsCount ? intake.counter->itsCount : 1);
}
BENCHMARK(BM_PollingPath)->Unit(benchmark::kMicrosecond);

void BM_PlainRecvmmsg(benchmark::State& state) {
    Intake intake;
    constexpr int kVector = 64;
    static char buffers[kVector][1600];
    mmsghdr msgs[kVector];
    iovec pieces[kVector];
    int64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        intake.Fill();
        state.ResumeTiming();
        int got = 0;
        while (got < kBatch) {
            // The headers are rebuilt before each call because recvmmsg writes its results into
            // them; this work is part of the timed loop.
            for (int i = 0; i < kVector; ++i) {
                pieces[i] = {buffers[i], sizeof(buffers[i])};
                msgs[i] = {};
                msgs[i].msg_hdr.msg_iov = &pieces[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            // MSG_DONTWAIT makes an empty queue return an error at once, so a lost datagram ends
            // the loop where a blocking call would hang. With full vectors a batch takes 64 calls.
            int n = recvmmsg(intake.fd, msgs, kVector, MSG_DONTWAIT, nullptr);
            if (n <= 0) break;
            got += n;
        }
        if (got < kBatch) state.SkipWithError("datagrams lost");
        total += got;
    }
    state.SetItemsProcessed(total);
}
BENCHMARK(BM_PlainRecvmmsg)->Unit(benchmark::kMicrosecond);

}  // namespace
