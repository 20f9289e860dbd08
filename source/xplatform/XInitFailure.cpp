/*
 * Turns the exception being handled into a one-line report and hands it to the bug reporter.
 */
#include "XInitFailure.h"

#include "UPrintf.h"
#include "XPlatform.h"

void XReportInitFailure() {
    const char* file = nullptr;
    SInt32 line = 0;
    SInt32 code = XCaughtException(&file, &line);
    Str255 report;
    // Format appends to the string, so its length must start at zero.
    report[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, report, "INIT_FAILED#Err=%ld#%s#%ld", code, file ? file : "NULL",
                    line);
    XBugReport(report);
}
