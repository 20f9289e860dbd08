// Mail at volume: 10,000 messages queued at once on the mail service,
// delivered to aiosmtpd (its Mailbox handler, into a maildir) on 127.0.0.1,
// beside Python's smtplib sending the same 10,000 messages to the same kind
// of server in one session, in the same run.
//
// Our side runs as the daemon's loop does: each turn sleeps on what the
// mail service names (its sockets' descriptors, its deadlines) and on the
// next tick (a daemon whose maps have work every tick), then polls.
//
// Reported: messages per second for each; for ours the longest gap between
// two turns while the queue drains and how many exceeded 50 ms, the
// longest single poll of the mail service, and the same two gap figures
// for the loop idle (no mail) over 30 s, the yardstick for the first: on a
// loaded machine the scheduler alone makes long gaps, and the mail must
// never hold a turn up beyond what the idle loop already shows.
//
// Needs /usr/bin/python3 with aiosmtpd (python3-aiosmtpd).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CMailServer.h"
#include "SmtpPeer.h"
#include "BenchResources.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XWaitSet.h"

namespace {

constexpr int kMessages = 10000;

// About the size of a notification from the default templates.
const std::string kBody =
    "11/14/23 22:13:20: Message from Topowatcher 1.0\r\rEvent: Down\rName: router-17\rDocument: Campus\r"
    "Address: 10.1.2.17\rProbe Type: Ping\rCondition: No reply\r\rTime since last reported down: 2 days\r"
    "Device's up time: 41 days\r";

using Clock = std::chrono::steady_clock;

// The daemon's longest wait between two turns, in ticks.
constexpr UInt32 kLongestWaitTicks = 60;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One wait of the loop: on the next tick at the latest, and on what the
// mail service names when there is one.
void WaitForTurn(CMailServer* mail) {
    XWaitSet wait(XTickCount(), kLongestWaitTicks);
    wait.WakeSoon();
    if (mail) mail->AddWaits(wait);
    wait.Wait();
}

// Gaps between two turns of a loop: the longest, and how many exceeded
// 50 ms.
struct Gaps {
    double longest = 0;
    int over50 = 0;
    Clock::time_point last = Clock::now();
    void Turn() {
        auto now = Clock::now();
        double gap = Milliseconds(now - last);
        longest = std::max(longest, gap);
        over50 += gap > 50;
        last = now;
    }
};

// The loop without mail.
Gaps IdleLoopGaps(double seconds) {
    Gaps gaps;
    auto start = Clock::now();
    while (Milliseconds(Clock::now() - start) < seconds * 1000) {
        WaitForTurn(nullptr);
        gaps.Turn();
    }
    return gaps;
}


void BM_OurMailService(benchmark::State& state) {
    tqbench::FindOwnResources();  // the mailer's header lines
    tqtest::TempDir dir;
    tqtest::SmtpPeer peer(dir.File("maildir"));
    if (!peer.Ok()) {
        state.SkipWithError("aiosmtpd did not start");
        return;
    }
    for (auto _ : state) {
        CMailServer* mail = New<CMailServer>(&CMailServer::IMailServer);
        mail->SetMailServerAddr("127.0.0.1"_p);
        mail->SetEmailPort(peer.Port());
        mail->SetEmailAddress("Topowatcher <watcher@example.test>"_p);
        auto start = Clock::now();
        for (int i = 0; i < kMessages; ++i) {
            std::string subject = "Down: router-" + std::to_string(i);
            mail->SendMail("ops@example.test, Night Shift <night@example.test>"_p,
                           tqtest::MakeP(subject).data(), kBody.data(), SInt32(kBody.size()));
        }
        double longestPoll = 0;
        Gaps gaps;
        while (mail->GetNumConnections() > 0) {
            auto turn = Clock::now();
            mail->Poll();
            longestPoll = std::max(longestPoll, Milliseconds(Clock::now() - turn));
            gaps.Turn();
            WaitForTurn(mail);
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["messages_per_s"] = kMessages / seconds;
        state.counters["longest_turn_gap_ms"] = gaps.longest;
        state.counters["turns_over_50ms"] = gaps.over50;
        state.counters["longest_poll_ms"] = longestPoll;
        mail->Dispose();
    }
    state.counters["delivered"] = double(peer.NewMail().size());
    Gaps idle = IdleLoopGaps(30);
    state.counters["idle_turn_gap_ms"] = idle.longest;
    state.counters["idle_turns_over_50ms"] = idle.over50;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_OurMailService)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PythonSmtplib(benchmark::State& state) {
    tqtest::TempDir dir;
    tqtest::SmtpPeer peer(dir.File("maildir"));
    if (!peer.Ok()) {
        state.SkipWithError("aiosmtpd did not start");
        return;
    }
    std::string body;
    for (char c : kBody) body += c == '\r' ? std::string("\\r\\n") : c == '\'' ? std::string("\\'") : std::string(1, c);
    const std::string script = dir.File("send.py");
    tqtest::WriteFileBytes(
        script, "import smtplib, sys, email.utils\n"
                "s = smtplib.SMTP('127.0.0.1', " + std::to_string(peer.Port()) + ")\n"
                "s.ehlo()\n"
                "for i in range(" + std::to_string(kMessages) + "):\n"
                "    msg = ('Date: ' + email.utils.formatdate(localtime=True) + '\\r\\n'\n"
                "           'From: Topowatcher <watcher@example.test>\\r\\n'\n"
                "           'To: ops@example.test, Night Shift <night@example.test>\\r\\n'\n"
                "           'Subject: Down: router-%d\\r\\nX-Mailer: Topowatcher\\r\\n\\r\\n' % i) + '" + body + "'\n"
                "    s.sendmail('watcher@example.test', ['ops@example.test', 'night@example.test'], msg)\n"
                "s.quit()\n");
    for (auto _ : state) {
        auto start = Clock::now();
        int status = tqtest::RunProgram({"/usr/bin/python3", script});
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != 0) state.SkipWithError("smtplib failed");
        state.SetIterationTime(seconds);
        state.counters["messages_per_s"] = kMessages / seconds;
    }
    state.counters["delivered"] = double(peer.NewMail().size());
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_PythonSmtplib)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
