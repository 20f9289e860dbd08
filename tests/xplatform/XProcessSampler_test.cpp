// The process and machine figures: read from a fixture proc folder (sizes
// beyond 32 bits, a kernel without MemAvailable, sources that fail one by
// one) and from the real one.
#include "XProcessSampler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// The first factor is 64 bits wide, so multiples such as 12 * kGB are worked out without overflow.
constexpr UInt64 kGB = 1024ull * 1024 * 1024;

// Lays out a small proc folder with self/status and meminfo, whose root is handed to the sampler.
// Neither file exists at the start, so a test decides which source can be read, and writing one
// again changes the figures between two samples.
class ProcessSampler : public testing::Test {
protected:
    // The subfolder has to exist before Status can write a file into it.
    void SetUp() override { ASSERT_EQ(mkdir(dir.File("self").c_str(), 0755), 0); }
    void Status(const std::string& text) { tqtest::WriteFileBytes(dir.File("self/status"), text); }
    void MemInfo(const std::string& text) { tqtest::WriteFileBytes(dir.File("meminfo"), text); }

    tqtest::TempDir dir;
};

TEST_F(ProcessSampler, FiguresAbove4GBAreKeptWhole) {
    Status("Name:\tTopowatcher\nVmPeak:\t12582912 kB\nVmSize:\t12582912 kB\nVmRSS:\t 5242880 kB\nThreads:\t4\n");
    MemInfo("MemTotal:        8388608 kB\nMemFree:          524288 kB\nMemAvailable:    3145728 kB\n");
    XProcessSampler sampler(dir.Path());
    EXPECT_TRUE(sampler.Sample());
    const XProcessSample& s = sampler.GetSample();
    // 12582912 kB times 1024 is 12 GB, which a 32-bit byte count could not hold.
    EXPECT_EQ(s.processTotal, 12 * kGB);
    EXPECT_EQ(s.processResident, 5 * kGB);
    EXPECT_EQ(s.machineTotal, 8 * kGB);
    // MemAvailable is taken although MemFree is there too, with only half a gigabyte.
    EXPECT_EQ(s.machineAvailable, 3 * kGB);
}

TEST_F(ProcessSampler, AKernelWithoutMemAvailableGivesMemFree) {
    Status("VmSize:\t100 kB\nVmRSS:\t50 kB\n");
    MemInfo("MemTotal: 2048 kB\nMemFree: 1024 kB\n");
    XProcessSampler sampler(dir.Path());
    EXPECT_TRUE(sampler.Sample());
    EXPECT_EQ(sampler.GetSample().machineAvailable, 1024u * 1024);
}

// Each source that fails keeps its own figures of the last sample; the
// others move on.
TEST_F(ProcessSampler, ASourceThatFailsKeepsItsLastFigures) {
    Status("VmSize:\t4096 kB\nVmRSS:\t1024 kB\n");
    MemInfo("MemTotal: 8192 kB\nMemAvailable: 2048 kB\n");
    XProcessSampler sampler(dir.Path());
    ASSERT_TRUE(sampler.Sample());

    MemInfo("MemTotal: 16384 kB\nMemAvailable: 4096 kB\n");
    Status("VmSize:\t8192 kB\n");  // VmRSS missing
    // One missing line spoils the whole status source: VmSize was readable as 8192 kB, yet the
    // total stays at 4096 kB so that both process figures come from the same moment. The machine
    // figures still move on, although the result is false.
    EXPECT_FALSE(sampler.Sample());
    EXPECT_EQ(sampler.GetSample().processTotal, 4096u * 1024);
    EXPECT_EQ(sampler.GetSample().processResident, 1024u * 1024);
    EXPECT_EQ(sampler.GetSample().machineTotal, 16384u * 1024);

    // Now the other way round: the process figures advance and the machine figures stay at those
    // of the second sample.
    ASSERT_EQ(unlink(dir.File("meminfo").c_str()), 0);
    Status("VmSize:\t8192 kB\nVmRSS:\t2048 kB\n");
    EXPECT_FALSE(sampler.Sample());
    EXPECT_EQ(sampler.GetSample().processResident, 2048u * 1024);
    EXPECT_EQ(sampler.GetSample().machineTotal, 16384u * 1024);
    EXPECT_EQ(sampler.GetSample().machineAvailable, 4096u * 1024);
}

TEST_F(ProcessSampler, ANewSamplerOverAnEmptyFolderHasZeros) {
    XProcessSampler sampler(dir.Path());
    EXPECT_FALSE(sampler.Sample());
    // The two figures are joined bit by bit, so the result is zero only if both are.
    EXPECT_EQ(sampler.GetSample().processTotal | sampler.GetSample().machineTotal, 0u);
}

TEST(ProcessSamplerFigure, LinesAreReadByTheirWholeName) {
    // A name counts only from the start of a line up to its colon, so VmRSSX and XVmRSS are passed
    // over. The largest 64-bit number is accepted and the next one refused, as is a kB figure
    // whose product with 1024 no longer fits.
    struct Case {
        const char* text;
        const char* name;
        bool found;
        UInt64 bytes;
    } cases[] = {
        {"VmRSS:\t  1234 kB\n", "VmRSS", true, 1234 * 1024},
        {"Other: 1\nVmRSS: 7", "VmRSS", true, 7},  // no unit: bytes; last line without newline
        {"VmRSSX: 5 kB\nVmRSS: 6 kB\n", "VmRSS", true, 6 * 1024},
        {"XVmRSS: 5 kB\n", "VmRSS", false, 0},
        {"VmRSS: kB\n", "VmRSS", false, 0},
        {"VmRSS:\n", "VmRSS", false, 0},
        {"VmRSS", "VmRSS", false, 0},
        {"VmRSS: -5 kB\n", "VmRSS", false, 0},
        {"VmRSS: 18446744073709551615\n", "VmRSS", true, 18446744073709551615ull},
        {"VmRSS: 18446744073709551616\n", "VmRSS", false, 0},
        {"VmRSS: 18014398509481984 kB\n", "VmRSS", false, 0},  // 2^54 kB does not fit in bytes
    };
    for (const Case& c : cases) {
        UInt64 bytes = 0;
        EXPECT_EQ(bool(XProcessSampler::ReadFigure(c.text, c.name, &bytes)), c.found) << c.text;
        // After a failure only the result counts; what bytes then holds is left open.
        if (c.found) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(ProcessSamplerReal, TheRunningProcessAndMachineHaveFigures) {
    XProcessSampler sampler;
    ASSERT_TRUE(sampler.Sample());
    // A copy, not a reference, because the next Sample changes the figures inside the sampler and
    // the first ones are needed for comparison.
    const XProcessSample first = sampler.GetSample();
    EXPECT_GT(first.processResident, 0u);
    EXPECT_GE(first.processTotal, first.processResident);
    EXPECT_GT(first.machineTotal, 0u);
    EXPECT_LE(first.machineAvailable, first.machineTotal);
    ASSERT_TRUE(sampler.Sample());
    // Processor time cannot run backwards, but two samples this close together may show the same
    // amount, so equal is allowed.
    EXPECT_GE(sampler.GetSample().userMicroseconds + sampler.GetSample().systemMicroseconds,
              first.userMicroseconds + first.systemMicroseconds);
}

}  // namespace
