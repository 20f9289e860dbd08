#include "UProgress.h"

#include <cstdio>
#include <cstring>

#include "UResource.h"
#include "UString.h"
#include "XBundle.h"

// The daemon's progress: a line on standard error per message, nothing for
// the steps.

void UProgress::Start(SInt32, SInt32, SInt16 message, const unsigned char* text) { UpdateMessage(message, text); }

void UProgress::StatusStart(const unsigned char* text) { UpdateMessage(0, text); }

void UProgress::UpdateMax(SInt32) {}
void UProgress::UpdateDelta(SInt32) {}
void UProgress::UpdateIdle() {}
void UProgress::End() {}
void UProgress::StatusEnd() {}

void UProgress::UpdateMessage(SInt16 message, const unsigned char* text) {
    Str255 line;
    line[0] = 0;
    if (message > 0 && XBundle::ProgramHasResources()) UResource::GetIndString(line, kProgressStrings, message);
    if (text != nullptr) {
        const unsigned char* mark = nullptr;
        for (int i = 1; i < line[0]; ++i) {
            if (line[i] == '^' && line[i + 1] == '1') {
                mark = line + i;
                break;
            }
        }
        Str255 result;
        result[0] = 0;
        if (mark) {
            SInt32 before = SInt32(mark - line - 1);
            UString::ConcatPStrings(result, line + 1, before);
            UString::ConcatPStrings(result, text);
            UString::ConcatPStrings(result, mark + 2, SInt32(line[0]) - before - 2);
        } else {
            UString::ConcatPStrings(result, line);
            UString::ConcatPStrings(result, text);
        }
        memcpy(line, result, size_t(result[0]) + 1);
    }
    UString::ConvertCurlyQuotes(line);
    UString::MacRomanToUTF8(line);
    fprintf(stderr, "TQ> %.*s\n", int(line[0]), reinterpret_cast<const char*>(line + 1));
    fflush(stderr);
}
