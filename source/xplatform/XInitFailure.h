// What a program reports when its start-up threw: the bug report
// "INIT_FAILED#Err=<code>#<source file>#<line>" of the exception being
// handled, through XBugReport (the program's installed handler). Call it
// only inside a catch block.
#pragma once

void XReportInitFailure();
