#include "UProgress.h"

#include <cstdio>

#include "UString.h"

// The daemon's progress: a line on standard error per message; a step
// only looks whether the daemon stops.

void UProgress::Start(SInt32, SInt32, SInt16 message, const unsigned char* text) { UpdateMessage(message, text); }

void UProgress::StatusStart(const unsigned char* text) { UpdateMessage(0, text); }

void UProgress::UpdateMax(SInt32) {}
void UProgress::UpdateDelta(SInt32) { ThrowIfStopped(); }
void UProgress::UpdateIdle() { ThrowIfStopped(); }
void UProgress::End() {}
void UProgress::StatusEnd() {}

void UProgress::UpdateMessage(SInt16 message, const unsigned char* text) {
    Str255 line;
    MessageText(message, text, line);
    UString::ConvertCurlyQuotes(line);
    UString::MacRomanToUTF8(line);
    // A report with no text (a kind this program has no words for) would
    // be a bare "TQ> " on the console.
    if (line[0] == 0) return;
    fprintf(stderr, "TQ> %.*s\n", int(line[0]), reinterpret_cast<const char*>(line + 1));
    fflush(stderr);
}
