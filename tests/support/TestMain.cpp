#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XSocketInterfaces.h"

namespace {
void RecordBugReport(const unsigned char* report) { tqtest::RecordedBugReports().push_back(tqtest::P(report)); }
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Death tests run in a child made by fork and exec, which is safe with
    // the threads some tests start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    XSetBugReportHandler(RecordBugReport);
    XPlatformInit(argc, argv);
    // No test asks the host's name servers: a test that wants some plants
    // its own resolver configuration.
    XSocketInterfaces::SetResolverConfPath("/dev/null");
    return RUN_ALL_TESTS();
}
