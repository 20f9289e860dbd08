#include "RHTMLWriter.h"

#include <cstring>

#include "SKHandleLock.h"
#include "UTQMLText.h"
#include "XMemory.h"
#include "XPlatform.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/server/RHTMLWriter"

// Bytes 0x80-0xFF follow one rule: the Latin-1 number of the character
// when Latin-1 has it, else its Windows-1252 number (browsers read
// references 128-159 that way), the bullet as an asterisk, and the section
// sign for the rest. The two bracket characters of the styled-text markup
// (0xB2, 0xB3) are shown as "<=" and "=>".
const char* const RHTMLWriter::cCompleteISOCharSet[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x00
    nullptr, "&#09;", "&#10;", nullptr, nullptr, "<BR>", nullptr, nullptr,  // 0x08
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x10
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x18
    nullptr, nullptr, "&#34;", nullptr, nullptr, nullptr, "&#38;", nullptr,  // 0x20
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x28
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x30
    nullptr, nullptr, nullptr, nullptr, "&#60;", nullptr, "&#62;", nullptr,  // 0x38
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x48
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x50
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x58
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x60
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x68
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x70
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x78
    "&#196;", "&#197;", "&#199;", "&#201;", "&#209;", "&#214;", "&#220;", "&#225;",  // 0x80
    "&#224;", "&#226;", "&#228;", "&#227;", "&#229;", "&#231;", "&#233;", "&#232;",  // 0x88
    "&#234;", "&#235;", "&#237;", "&#236;", "&#238;", "&#239;", "&#241;", "&#243;",  // 0x90
    "&#242;", "&#244;", "&#246;", "&#245;", "&#250;", "&#249;", "&#251;", "&#252;",  // 0x98
    "&#134;", "&#176;", "&#162;", "&#163;", "&#167;", "&#42;", "&#182;", "&#223;",  // 0xA0
    "&#174;", "&#169;", "&#153;", "&#180;", "&#168;", "&#167;", "&#198;", "&#216;",  // 0xA8
    "&#167;", "&#177;", "&#60;=", "=&#62;", "&#165;", "&#181;", "&#167;", "&#167;",  // 0xB0
    "&#167;", "&#167;", "&#167;", "&#170;", "&#186;", "&#167;", "&#230;", "&#248;",  // 0xB8
    "&#191;", "&#161;", "&#172;", "&#167;", "&#131;", "&#167;", "&#167;", "&#171;",  // 0xC0
    "&#187;", "&#133;", "&#160;", "&#192;", "&#195;", "&#213;", "&#140;", "&#156;",  // 0xC8
    "&#150;", "&#151;", "&#147;", "&#148;", "&#145;", "&#146;", "&#247;", "&#167;",  // 0xD0
    "&#255;", "&#159;", "&#167;", "&#128;", "&#139;", "&#155;", "&#167;", "&#167;",  // 0xD8
    "&#135;", "&#183;", "&#130;", "&#132;", "&#137;", "&#194;", "&#202;", "&#193;",  // 0xE0
    "&#203;", "&#200;", "&#205;", "&#206;", "&#207;", "&#204;", "&#211;", "&#212;",  // 0xE8
    "&#167;", "&#210;", "&#218;", "&#219;", "&#217;", "&#167;", "&#136;", "&#152;",  // 0xF0
    "&#175;", "&#167;", "&#167;", "&#167;", "&#184;", "&#167;", "&#167;", "&#167;",  // 0xF8
};

RHTMLWriter::RHTMLWriter(CStream* stream) : itsStream(stream) { XAssert(stream); }

void RHTMLWriter::Write(const void* bytes, SInt32 len) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    SInt32 start = 0;
    for (SInt32 i = 0; i < len; ++i) {
        const char* repl = cCompleteISOCharSet[p[i]];
        if (!repl) continue;
        if (i > start) itsStream->Put(p + start, i - start);
        itsStream->Put(repl, SInt32(strlen(repl)));
        start = i + 1;
    }
    if (len > start) itsStream->Put(p + start, len - start);
}

void RHTMLWriter::Write(Handle h) {
    SKHandleLock lock(h);
    Write(*h, XGetHandleSize(h));
}

void RHTMLWriter::WriteHTML(const unsigned char* strP) { itsStream->Put(strP + 1, strP[0]); }

void RHTMLWriter::InsertMarkedText(Handle h, Boolean pre) { UTQMLText::ConvertToHTML(this, h, pre); }
