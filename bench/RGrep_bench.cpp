// Matching time of RGrep on a 64 KB reply, with patterns whose plain
// backtracking would take time in a power of the reply length.
#include <benchmark/benchmark.h>

#include <string>

#include "RGrep.h"

namespace {

const size_t kReplySize = 65536;

std::string Repeated(const std::string& piece) {
    std::string s;
    while (s.size() < kReplySize) s += piece;
    s.resize(kReplySize);
    return s;
}

void Run(benchmark::State& state, const std::string& pattern, const std::string& reply, bool expected) {
    RGrep grep(pattern.c_str(), TRUE);
    for (auto _ : state) {
        Boolean found = grep.FindMatch(reply.data(), SInt32(reply.size()), 0);
        if (bool(found) != expected) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

// Eight nested closures over a reply that nearly matches everywhere.
void BM_EightClosuresNoMatch(benchmark::State& state) {
    Run(state, "a*a*a*a*a*a*a*a*b", std::string(kReplySize, 'a'), false);
}
BENCHMARK(BM_EightClosuresNoMatch)->Unit(benchmark::kMillisecond);

// The most closures a pattern can hold (255, the compiled form's limit).
void BM_MaximumClosuresNoMatch(benchmark::State& state) {
    std::string pattern;
    for (int n = 0; n < 254; ++n) pattern += "a*";
    pattern += "b";
    Run(state, pattern, std::string(kReplySize, 'a'), false);
}
BENCHMARK(BM_MaximumClosuresNoMatch)->Unit(benchmark::kMillisecond);

// One closure over a single 64 KB line: quadratic when every start
// position rescans the line.
void BM_AnyThenMissingByte(benchmark::State& state) {
    Run(state, ".*x", std::string(kReplySize, 'a'), false);
}
BENCHMARK(BM_AnyThenMissingByte)->Unit(benchmark::kMillisecond);

// The longest literal pattern: every start compares up to 509 bytes.
void BM_LongestLiteralNoMatch(benchmark::State& state) {
    Run(state, std::string(509, 'a') + "b", std::string(kReplySize, 'a'), false);
}
BENCHMARK(BM_LongestLiteralNoMatch)->Unit(benchmark::kMillisecond);

// Field splitting over a reply of many lines.
void BM_FieldsNoMatch(benchmark::State& state) {
    Run(state, "(.*)=(.*)=(.*)=(.*)x", Repeated("key=value=more; other=thing\r\n"), false);
}
BENCHMARK(BM_FieldsNoMatch)->Unit(benchmark::kMillisecond);

// An ordinary probe pattern whose match is at the very end of the reply.
void BM_VersionAtTheEnd(benchmark::State& state) {
    std::string reply = Repeated("220 mail.example.com ESMTP ready\r\n");
    reply.replace(reply.size() - 12, 12, "version 4.97");
    Run(state, "version (#+)\\.(#+)$", reply, true);
}
BENCHMARK(BM_VersionAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
