// A link's rates, percentages and totals over a generated table of sample
// pairs, against Python computing the same arithmetic with its own double
// precision: counters near their wrap, 64-bit counters, periods of 0,
// speeds of 0, high-speed links, half and full duplex, ignore options.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/FakeTrafficLink.h"
#include "TestSupport.h"

namespace {

using tqtest::FakeTrafficLink;

// One row of the table: two samples and the link settings that shape the figures. The switches are
// ints rather than booleans because they are written to the case file as 0 or 1 and read back
// there as numbers.
struct TrafficCase {
    LinkTrafficStats prev, cur;
    UInt32 speed;
    int has64, fullDuplex, highSpeed, ignoreErrors, ignoreDiscards;
};

// The seed is fixed, so a failing case number can be looked up again by rerunning. All the draws
// come from one generator, so adding or removing a draw changes the values that follow it, in this
// case and in later ones.
std::vector<TrafficCase> MakeTrafficCases(size_t n) {
    std::mt19937 random(20261212);
    // A quarter of the draws are below 1000, a quarter lie within 999 of the 32-bit maximum, and
    // the remaining half are arbitrary. The high quarter makes small increases cross the wrap
    // often.
    auto counter = [&]() -> UInt32 {
        switch (random() % 4) {
            case 0: return random() % 1000;
            case 1: return 0xFFFFFFFFu - random() % 1000;  // about to wrap
            default: return random();
        }
    };
    std::vector<TrafficCase> cases;
    for (size_t i = 0; i < n; ++i) {
        TrafficCase c{};
        // The samples are walked as arrays of UInt32, which relies on LinkTrafficStats being
        // consecutive 32-bit fields. The first 14 are counters, seven per direction; index 14 is
        // the uptime and index 15 the last change. The script uses the same indices, so reordering
        // the struct means changing both sides.
        UInt32* prev = &c.prev.inOctetsLo;
        UInt32* cur = &c.cur.inOctetsLo;
        for (int f = 0; f < 14; ++f) {
            // The increase is below a random power of two, so small and large steps both occur; a
            // shift of 0 gives no change at all. The unsigned sum may wrap: 0xFFFFFFF0 plus 0x20
            // becomes 0x10, and the modular difference is still 0x20.
            prev[f] = counter();
            // Mostly a plausible increase, sometimes anything.
            cur[f] = random() % 5 == 0 ? counter() : prev[f] + random() % (1u << (random() % 32));
        }
        c.has64 = int(random() % 2);
        // A link without 64-bit counters has no high words, so they are cleared to look like a
        // sample filled from 32-bit counters.
        if (!c.has64) c.prev.inOctetsHi = c.prev.outOctetsHi = c.cur.inOctetsHi = c.cur.outOctetsHi = 0;
        // An uptime of 0 in the previous sample stands for no sample. About one case in eight
        // therefore expects rates that are not available and percentages and totals of 0.
        c.prev.sysUpTime = random() % 8 == 0 ? 0 : 1 + random() % 100000;
        // Uptime counts hundredths of a second, so the period runs from one tick to 2^23 ticks,
        // about 23 hours. A period of 0 leaves nothing to divide by, and the rates must then be
        // not available even though both samples exist.
        const UInt32 period = random() % 10 == 0 ? 0 : 1 + random() % (1u << (random() % 24));
        c.cur.sysUpTime = c.prev.sysUpTime + period;
        // Speed 0 must give a utilization of 0 instead of a division by zero. The fixed 10000 is a
        // plausible speed for a high-speed link, where it means 10 Gbit/s.
        c.speed = random() % 8 == 0 ? 0 : random() % 2 ? UInt32(random()) : 10000;
        // Full duplex takes the busier direction as the load, while half duplex adds both, modulo
        // 2^32.
        c.fullDuplex = int(random() % 2);
        c.highSpeed = int(random() % 2);
        // The ignore options take errors or discards out of the loss percentages; the per-minute
        // rates and the totals still count them.
        c.ignoreErrors = int(random() % 2);
        c.ignoreDiscards = int(random() % 2);
        cases.push_back(c);
    }
    return cases;
}

std::string Rate(UInt32 value) { return std::to_string(value); }
// Hundredths are not padded, so 5.07 prints as "5.7". The script formats its pairs the same way,
// and the two must change together.
std::string Pct(const RPercent& p) { return std::to_string(p.GetWhole()) + "." + std::to_string(p.GetHundredths()); }

// Prints the figures of one case as a single line. The comparison is on text, so the order of the
// figures, the separators and the status after a slash must match the order in which the script
// appends to its output.
std::string Ours(const TrafficCase& c) {
    FakeTrafficLink link;
    link.speed = c.speed;
    link.fullDuplex = c.fullDuplex;
    link.highSpeed = c.highSpeed;
    link.ignoreErrors = c.ignoreErrors;
    link.ignoreDiscards = c.ignoreDiscards;
    // The samples are set directly instead of through a counters record, so the 64-bit flag has to
    // be given by hand.
    link.SetHas64BitCounters(c.has64);
    link.SetPrevStats(c.prev);
    link.SetCurrStats(c.cur);
    std::ostringstream out;
    UInt8 status = 0;
    out << Rate(link.GetInPkts().GetValue()) << " " << Rate(link.GetOutPkts().GetValue());
    // A braced list in a range-for needs elements of one type, so the getters are grouped by
    // signature, and that grouping also fixes the column order.
    for (auto get : {&RLinkTraffic::GetInBytes, &RLinkTraffic::GetOutBytes, &RLinkTraffic::GetInBits,
                     &RLinkTraffic::GetOutBits, &RLinkTraffic::GetInMBytes, &RLinkTraffic::GetOutMBytes,
                     &RLinkTraffic::GetInMBits, &RLinkTraffic::GetOutMBits}) {
        // The value is fetched before printing so that the status is already filled in when the
        // next statement reads it.
        const UInt32 v = (link.*get)(&status).GetValue();
        // The cast matters: a UInt8 would be streamed as a character, not as a number.
        out << " " << Rate(v) << "/" << int(status);
    }
    for (auto get : {&RLinkTraffic::GetInErrs, &RLinkTraffic::GetOutErrs, &RLinkTraffic::GetInDiscards,
                     &RLinkTraffic::GetOutDiscards})
        out << " " << Rate((link.*get)().GetValue());
    for (auto get : {&RLinkTraffic::GetInErrPercent, &RLinkTraffic::GetOutErrPercent,
                     &RLinkTraffic::GetInMulticastPercent, &RLinkTraffic::GetOutMulticastPercent,
                     &RLinkTraffic::GetInBroadcastPercent, &RLinkTraffic::GetOutBroadcastPercent,
                     &RLinkTraffic::GetErrorPercent, &RLinkTraffic::GetInUtil, &RLinkTraffic::GetOutUtil})
        out << " " << Pct((link.*get)());
    // The status here combines those of the inbound and outbound byte rates, so a wrap in either
    // direction shows.
    const RPercent util = link.GetUtilization(&status);
    out << " " << Pct(util) << "/" << int(status);
    for (auto get : {&RLinkTraffic::GetInTotalPacketsNoErr, &RLinkTraffic::GetOutTotalPacketsNoErr,
                     &RLinkTraffic::GetTotalPacketsNoErr, &RLinkTraffic::GetInTotalBytes,
                     &RLinkTraffic::GetOutTotalBytes, &RLinkTraffic::GetInTotalErrors,
                     &RLinkTraffic::GetInTotalDiscards, &RLinkTraffic::GetOutTotalErrors,
                     &RLinkTraffic::GetOutTotalDiscards})
        out << " " << (link.*get)();
    return out.str();
}

// The same arithmetic, written from the description of each figure.
const char* const kOracle = R"PY(
import math, sys
M32, NA = 2**32, 0xFFFFFFFF

def trunc_rate(x):
    if not x > 0.0: return 0
    if x >= 4294967295.0: return 0xFFFFFFFE
    return int(x)

def rate(count, secs, mult=1):
    if not secs > 0.0: return NA
    if mult <= 1 or count <= 0x0FFFFFFE: return trunc_rate(float((count * mult) % M32) / secs)
    return trunc_rate(float(count) / secs * float(mult))

def rate64(count, secs, mult):
    if not secs > 0.0: return NA, False
    signed = count - 2**64 if count >= 2**63 else count
    x = math.trunc(float(signed) / secs * float(mult))
    x = float(x)
    low = math.fmod(x, 4294967296.0)
    if low < 0.0: low += 4294967296.0
    return int(low), not (0.0 <= x < 4294967296.0)

def per_min(count, secs):
    minutes = secs / 60.0
    return trunc_rate(float(count) / minutes) if minutes > 0.0 else NA

def from_percent(x):
    if not x > 0.0: return (0, 0)
    whole = math.trunc(x)
    w = int(math.fmod(whole, 65536.0))
    th = int((x - whole) * 1000.0)
    h = th // 10 + (1 if th % 10 >= 5 else 0)
    if h == 100: h, w = 0, (w + 1) % 65536
    return (w, h)

def percent(num, den, factor=1, divisor=1):
    if num == 0 or den == 0 or factor == 0: return (0, 0)
    x = float(num) / float(den) * (float(factor) * 100.0)
    if divisor != 1: x = x / float(divisor)
    return from_percent(x)

def pct(p): return "%d.%d" % p

for line in open(sys.argv[1]):
    v = [int(t) for t in line.split()]
    prev, cur = v[0:16], v[16:32]
    speed, has64, full, high, ign_e, ign_d = v[32:38]
    avail = prev[14] != 0
    secs = float((cur[14] - prev[14]) % M32) / 100.0
    d = [(cur[i] - prev[i]) % M32 for i in range(14)]
    def direction(base):
        pk = (d[base + 2] + d[base + 3] + d[base + 4]) % M32
        return pk, d[base + 3], d[base + 4], d[base + 5], d[base + 6]
    dirs = {0: direction(0), 7: direction(7)}
    out = []
    for base in (0, 7):
        out.append(rate(dirs[base][0], secs) if avail else NA)
    def byte_rate(base, mult, millions):
        if not avail: return NA, 1
        if has64:
            c = cur[base] + (cur[base + 1] << 32); p = prev[base] + (prev[base + 1] << 32)
            delta = (c - p) % 2**64
            if millions: delta //= 1000000
            r, big = rate64(delta, secs, mult)
            return r, 2 if c < p else (3 if big else 0)
        delta = d[base]
        if millions: delta //= 1000000
        return rate(delta, secs, mult), 2 if cur[base] < prev[base] else 0
    rates = {}
    for (base, mult, millions) in ((0,1,0),(7,1,0),(0,8,0),(7,8,0),(0,1,1),(7,1,1),(0,8,1),(7,8,1)):
        r, s = byte_rate(base, mult, millions)
        rates[(base, mult, millions)] = (r, s)
        out.append("%d/%d" % (r, s))
    for base in (0, 7):
        out.append(per_min(dirs[base][3], secs) if avail else NA)
    for base in (0, 7):
        out.append(per_min(dirs[base][4], secs) if avail else NA)
    def err_terms(base):
        pk, m, b, e, x = dirs[base]
        return pk, (0 if ign_e else e), (0 if ign_d else x)
    zero = (0, 0)
    for base in (0, 7):
        pk, e, x = err_terms(base)
        out.append(pct(percent((e + x) % M32, (pk + e + x) % M32) if avail else zero))
    for k in (1, 2):
        for base in (0, 7):
            out.append(pct(percent(dirs[base][k], dirs[base][0]) if avail else zero))
    def good(base):
        pk, e, x = err_terms(base)
        s = (pk + e + x) % M32
        return 1.0 if s == 0 else float(pk) / float(s)
    out.append(pct(from_percent((1.0 - good(0) * good(7)) * 100.0) if avail else zero))
    divisor = 1000000 if high else 1
    def util(value): return percent(value, speed, 8, divisor)
    in_b, s1 = rates[(0, 1, 0)]; out_b, s2 = rates[(7, 1, 0)]
    in_b = 0 if in_b == NA else in_b; out_b = 0 if out_b == NA else out_b
    out.append(pct(util(in_b))); out.append(pct(util(out_b)))
    load = max(in_b, out_b) if full else (in_b + out_b) % M32
    out.append("%s/%d" % (pct(util(load)), s1 | s2))
    def total_bytes(base):
        if has64:
            c = cur[base] + (cur[base + 1] << 32); p = prev[base] + (prev[base + 1] << 32)
            return ((c - p) % 2**64) % M32
        return d[base]
    totals = [dirs[0][0], dirs[7][0], (dirs[0][0] + dirs[7][0]) % M32, total_bytes(0), total_bytes(7),
              dirs[0][3], dirs[0][4], dirs[7][3], dirs[7][4]]
    out.extend(t if avail else 0 for t in totals)
    print(" ".join(str(t) for t in out))
)PY";

// Writes the cases to a file, lets Python compute each line, and compares the lines in order with
// those from Ours.
TEST(RLinkTrafficOracle, AgreesWithPython) {
    const std::vector<TrafficCase> cases = MakeTrafficCases(4000);
    tqtest::TempDir dir;
    std::string input;
    for (const TrafficCase& c : cases) {
        const UInt32* prev = &c.prev.inOctetsLo;
        const UInt32* cur = &c.cur.inOctetsLo;
        // All 16 words of each sample go out, previous first, then the six settings. The script
        // slices the line by position: 0 to 15, 16 to 31, and 32 to 37.
        for (int f = 0; f < 16; ++f) input += std::to_string(prev[f]) + " ";
        for (int f = 0; f < 16; ++f) input += std::to_string(cur[f]) + " ";
        input += std::to_string(c.speed) + " " + std::to_string(c.has64) + " " + std::to_string(c.fullDuplex) + " " +
                 std::to_string(c.highSpeed) + " " + std::to_string(c.ignoreErrors) + " " +
                 std::to_string(c.ignoreDiscards) + "\n";
    }
    tqtest::WriteFileBytes(dir.File("cases.txt"), input);
    tqtest::WriteFileBytes(dir.File("oracle.py"), kOracle);
    const std::string python =
        tqtest::RunOracle("/usr/bin/python3 '" + dir.File("oracle.py") + "' '" + dir.File("cases.txt") + "'");

    std::istringstream theirs(python);
    std::string line;
    size_t n = 0, differing = 0;
    for (const TrafficCase& c : cases) {
        // Stops the test at once, since without a line there is nothing to compare; a script that
        // fails midway ends up here.
        ASSERT_TRUE(std::getline(theirs, line)) << "Python ends at case " << n;
        const std::string ours = Ours(c);
        // The count goes up on each mismatch, but just the first five are printed, which keeps the
        // log readable when one wrong formula breaks thousands of cases.
        if (ours != line && ++differing <= 5) ADD_FAILURE() << "case " << n << "\nours:   " << ours << "\npython: " << line;
        ++n;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_FALSE(std::getline(theirs, line)) << "Python has more lines than cases";
}

}  // namespace
