/*
 * Converts styled text for transfer, using the caller's data as the work area. Replacements of one
 * byte for one are made in place and stay in the current run, while longer or looked-up ones end
 * the run and go out in a Put of their own.
 */
#include "RTQMLWriter.h"

#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/server/RTQMLWriter"

RTQMLWriter::RTQMLWriter(CStream* stream) : itsStream(stream) { XAssert(stream); }

const unsigned char* RTQMLWriter::GetTQMLChar(unsigned char c) {
    static thread_local Str255 sBuffer;
    static const char kHex[] = "0123456789ABCDEF";
    UInt16 u = UString::MacRomanToUnicode(c);
    if (u < 0x100) {
        sBuffer[0] = 1;
        sBuffer[1] = static_cast<unsigned char>(u);
    } else {
        sBuffer[0] = 6;
        sBuffer[1] = '\\';
        sBuffer[2] = 'x';
        // Takes the four hex digits from the highest down, with shifts 12, 8, 4 and 0.
        for (int k = 0; k < 4; ++k) sBuffer[3 + k] = static_cast<unsigned char>(kHex[(u >> (12 - 4 * k)) & 0x0F]);
    }
    return sBuffer;
}

void RTQMLWriter::ModifyWrite(void* data, SInt32 len) {
    XAssert(data);
    unsigned char* p = static_cast<unsigned char*>(data);
    SInt32 start = 0;
    SInt32 i = 0;
    for (; i < len; ++i) {
        unsigned char c = p[i];
        if (c == 0xB2 || c == 0xC7 || c == 0xB3 || c == 0xC8) {
            p[i] = '\\';
        } else if (c == '\r') {
            p[i] = '\n';
        } else if (c > 0x7F || c == '\\') {
            XAssert(i >= start);
            if (i > start) itsStream->Put(p + start, i - start);
            if (c == '\\') {
                itsStream->Put("\\\\", 2);
            } else {
                const unsigned char* text = GetTQMLChar(c);
                itsStream->Put(text + 1, text[0]);
            }
            // The next run starts behind the byte just replaced.
            start = i + 1;
        }
    }
    XAssert(i >= start);
    if (i > start) itsStream->Put(p + start, i - start);
}

void RTQMLWriter::ModifyWrite(Handle data) {
    XAssert(data);
    // The block must not move while its bytes are used through a plain pointer.
    SKHandleLock lock(data);
    ModifyWrite(*data, XGetHandleSize(data));
}
