// Mail at volume: 10,000 messages queued at once on the mail service,
// delivered to aiosmtpd (its Mailbox handler, into a maildir) on 127.0.0.1,
// beside Python's smtplib sending the same 10,000 messages to the same kind
// of server in one session, in the same run.
//
// Reported: messages per second for each, and for ours the longest gap
// between two turns of the poll loop while the queue drains (the loop must
// never wait on the mail; it pauses 0.1 ms between turns, as the daemon's
// loop waits between its turns instead of spinning).
//
// Needs /usr/bin/python3 with aiosmtpd (python3-aiosmtpd).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "CMailServer.h"
#include "SmtpPeer.h"
#include "BenchResources.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr int kMessages = 10000;

// About the size of a notification from the default templates.
const std::string kBody =
    "11/14/23 22:13:20: Message from Topowatcher 1.0\r\rEvent: Down\rName: router-17\rDocument: Campus\r"
    "Address: 10.1.2.17\rProbe Type: Ping\rCondition: No reply\r\rTime since last reported down: 2 days\r"
    "Device's up time: 41 days\r";

using Clock = std::chrono::steady_clock;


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
        double longestGap = 0;
        auto last = Clock::now();
        while (mail->GetNumConnections() > 0) {
            mail->Poll();
            // As the daemon's loop between turns: the CPU goes to the
            // server, not to spinning.
            usleep(100);
            auto now = Clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["messages_per_s"] = kMessages / seconds;
        state.counters["longest_turn_gap_ms"] = longestGap;
        mail->Dispose();
    }
    state.counters["delivered"] = double(peer.NewMail().size());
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
}
BENCHMARK(BM_PythonSmtplib)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
