// The colour table, its binary, XML and preference forms.
#include "CColorDefinitions.h"

#include <algorithm>
#include <cstring>

#include "CHandleStream.h"
#include "CStream.h"
#include "CTQPrefs.h"
#include "RXMLParser.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

// The application-wide table: null until MakeGlobal, so it must be made before other code draws
// through it.
CColorDefinitions* gColorDefs = nullptr;

namespace {

// Indexed by colour code, so an entry's position must match the enumerators in the header. The
// strings also serve as the names in the XML form, and renaming one makes LoadColorAttributes skip
// that colour in documents already saved.
const char* const cColorNames[CColorDefinitions::kColorCount] = {
    "white",   "black", "",        "red",         "orange",   "yellow",     "green", "blue",
    "brown",   "warning", "alarm", "down",        "up",       "acknowledge", "discover",
    "background", "links", "ants",  "networks",    "labels",   "unknown",    "black"};

// Covers codes 0 to 8 only. IColorDefinitions leaves the map colours from 9 upwards at zero, that
// is black, until a load or SetColor fills them.
constexpr RGBColor cDefaultColorTable[9] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0xB1A1, 0xB1A1, 0xB1A1},
    {0xD5FF, 0x0EDF, 0x0CD4}, {0xDEFF, 0x78CF, 0x08D4}, {0xD609, 0xD8FF, 0x0348},
    {0x019A, 0x84FF, 0x0572}, {0x0696, 0x0376, 0xE4FF}, {0x63A1, 0x617D, 0x2FAB}};

Boolean SameColor(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void CheckCode(SInt32 colorCode) {
    XAssertText(colorCode >= 0 && colorCode < CColorDefinitions::kColorCount, "ARRAY_INDEX(colorCode, itsColorTable)");
}

// 0..255 as the 16-bit component (v << 8) | v; larger values are 255.
UInt16 Widen(const unsigned char* text) {
    // The clamp runs in 32 bits, before the result is narrowed: 300 becomes 255 and then 0xFFFF.
    // SaveXML keeps just the high byte, so a component 0xD5FF is written as 213 and comes back as
    // 0xD5D5.
    UInt32 v = std::min<UInt32>(UString::ParseUnsigned(text), 255);
    return UInt16((v << 8) | v);
}

// The XML reader: "colortable" as the root, "color" directly inside it.
class RColorDefsContentHandler : public RXMLParser::ContentHandler {
public:
    explicit RColorDefsContentHandler(CColorDefinitions* colorDefs) : itsColorDefs(colorDefs) {
        XAssertText(colorDefs, "colorDefs");
    }
    // The parser's constructor needs the handler, so the handler gets its parser afterwards. This
    // must happen before Parse, because StartElement uses itsParser without a null check.
    void SetParser(RXMLParser* parser) { itsParser = parser; }

    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (!itsParser->StartTagEquals(name, "color"_p, 2)) return;
        itsColorDefs->LoadColorAttributes(attrs->GetAttrValue("name"_p), attrs->GetAttrValue("r"_p),
                                          attrs->GetAttrValue("g"_p), attrs->GetAttrValue("b"_p));
    }
    void EndElement(const unsigned char*) override {}
    void Characters(char*, SInt32) override {}
    void Error(const char* message) override { gDebug->Printf("Error: %s\r", message); }

private:
    RXMLParser* itsParser = nullptr;
    CColorDefinitions* itsColorDefs;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction and copying

void CColorDefinitions::IColorDefinitions() {
    std::fill(std::begin(itsColorTable), std::end(itsColorTable), RGBColor{0, 0, 0});
    std::copy(std::begin(cDefaultColorTable), std::end(cDefaultColorTable), itsColorTable);
}

void CColorDefinitions::IColorDefinitions(const CColorDefinitions* colorDefs) {
    XAssertText(colorDefs, "colorDefs");
    std::copy(std::begin(colorDefs->itsColorTable), std::end(colorDefs->itsColorTable), itsColorTable);
}

Boolean CColorDefinitions::CopyColorDefinitions(const CColorDefinitions* colorDefs) {
    XAssertText(colorDefs, "colorDefs");
    if (std::equal(std::begin(itsColorTable), std::end(itsColorTable), std::begin(colorDefs->itsColorTable), SameColor))
        return FALSE;
    std::copy(std::begin(colorDefs->itsColorTable), std::end(colorDefs->itsColorTable), itsColorTable);
    return TRUE;
}

// The range test sees all 32 bits before the narrowing. Narrowed first, 65536 would become 0 and
// pass for white; here it gives 1.
SInt16 CColorDefinitions::CheckColorCode(SInt32 code) { return code >= 0 && code < kColorCount ? SInt16(code) : SInt16(kBlack); }

// ---------------------------------------------------------------------------
// Colours

RGBColor* CColorDefinitions::GetColor(SInt32 colorCode) {
    CheckCode(colorCode);
    // Points into the table itself: a write through it changes the entry at once, without the
    // comparison SetColor makes, and the pointer lasts only as long as this object.
    return &itsColorTable[colorCode];
}

void CColorDefinitions::GetColor(SInt32 colorCode, RGBColor* color) const {
    CheckCode(colorCode);
    *color = itsColorTable[colorCode];
}

Boolean CColorDefinitions::SetColor(SInt32 colorCode, const RGBColor* color) {
    CheckCode(colorCode);
    if (SameColor(itsColorTable[colorCode], *color)) return FALSE;
    itsColorTable[colorCode] = *color;
    return TRUE;
}

// Each quotient truncates on its own, in signed 32 bits: white over black
// gives 0x8000, black over white 0x7FFF.
void CColorDefinitions::BlendColor(RGBColor* color, const RGBColor* toward) {
    // The weights 0x7FFF and 0x8000 add up to 65535, so full white blended with white stays
    // 0xFFFF. The largest product, 65535 * 0x8000 = 2147450880, still fits a signed 32-bit
    // integer; a larger weight would overflow.
    auto blend = [](UInt16 c, UInt16 b) {
        return UInt16(SInt32(b) * 0x7FFF / 65535 + SInt32(c) * 0x8000 / 65535);
    };
    color->red = blend(color->red, toward->red);
    color->green = blend(color->green, toward->green);
    color->blue = blend(color->blue, toward->blue);
}

void CColorDefinitions::SpecifyForeColor(SInt16 colorCode, Boolean dimmed) const {
    RGBColor color;
    GetColor(colorCode, &color);
    // Works on the local copy, so dimming never alters the table. SpecifyBackColor and
    // UseBackColor dim in the same way.
    if (dimmed) BlendColor(&color, &itsColorTable[kBackground]);
    // Without a current surface the call has no effect beyond the check of the code.
    if (gXGraphics) gXGraphics->RGBForeColor(&color);
}

void CColorDefinitions::SpecifyBackColor(SInt16 colorCode, Boolean dimmed) const {
    RGBColor color;
    GetColor(colorCode, &color);
    if (dimmed) BlendColor(&color, &itsColorTable[kBackground]);
    if (gXGraphics) gXGraphics->RGBBackColor(&color);
}

void CColorDefinitions::UseBackColor(SInt16 colorCode, Boolean dimmed) const {
    RGBColor color;
    GetColor(colorCode, &color);
    if (dimmed) BlendColor(&color, &itsColorTable[kBackground]);
    if (gXGraphics) gXGraphics->UseBackColor(&color);
}

const char* CColorDefinitions::LookupColorName(SInt16 colorCode) {
    CheckCode(colorCode);
    return cColorNames[colorCode];
}

Boolean CColorDefinitions::LookupColorCode(const char* name, SInt16* colorCode) {
    // The ascending scan decides between duplicate names: "black" gives 1, never 21.
    for (SInt16 code = 0; code < kColorCount; ++code) {
        if (UString::EqualsCaseInsensC(name, cColorNames[code])) {
            *colorCode = code;
            return TRUE;
        }
    }
    // *colorCode keeps whatever it held before, so the caller must test the result before using
    // it.
    return FALSE;
}

// ---------------------------------------------------------------------------
// The binary form

void CColorDefinitions::Save(CStream* stream) const {
    // The stream carries neither a count nor the codes, so the order of kStoredCodes is the
    // format. Load and the old preference record rely on the same order; changing it would put
    // saved colours under the wrong codes.
    for (SInt16 code : kStoredCodes) stream->PutColor(itsColorTable[code]);
}

void CColorDefinitions::Load(CStream* stream, CTQFileLoader*) {
    for (SInt16 code : kStoredCodes) stream->GetColor(itsColorTable[code]);
}

// ---------------------------------------------------------------------------
// The XML form

void CColorDefinitions::SaveXML(CStream* stream) const {
    stream->Printf("<colortable>");
    // Stops before the reserved entry: written under its name "black", it would overwrite code 1
    // when the document is read back.
    for (SInt16 code = 0; code < kReserved; ++code) {
        if (cColorNames[code][0] == 0) continue;
        const RGBColor& c = itsColorTable[code];
        stream->Printf("<color name='%s' r='%u' g='%u' b='%u'/>", cColorNames[code], UInt32(c.red >> 8),
                       UInt32(c.green >> 8), UInt32(c.blue >> 8));
    }
    stream->Printf("</colortable>");
}

void CColorDefinitions::LoadColorAttributes(const unsigned char* name, const unsigned char* r, const unsigned char* g,
                                            const unsigned char* b) {
    if (!name || !r || !g || !b) return;
    // The attributes are Pascal strings with their length in the first byte. The longest, 255
    // characters, exactly fills this buffer together with the closing NUL.
    char cName[256];
    memcpy(cName, name + 1, name[0]);
    cName[name[0]] = 0;
    // A NUL inside the value would end the C name early and name another
    // colour; such a name names none.
    if (strlen(cName) != name[0]) return;
    SInt16 code;
    if (!LookupColorCode(cName, &code)) return;
    RGBColor color = {Widen(r), Widen(g), Widen(b)};
    SetColor(code, &color);
}

void CColorDefinitions::LoadXML(char** dataH) {
    XAssertText(dataH, "dataH");
    // Parse works on the raw pointer *dataH, so the block must stay locked until it returns. The
    // locals are destroyed in reverse order: parser, handler, then the lock.
    SKHandleLock lock(dataH);
    RColorDefsContentHandler handler(this);
    RXMLParser parser(&handler, kXMLParseDocInit);
    handler.SetParser(&parser);
    parser.Parse(*dataH, XGetHandleSize(dataH));
}

// ---------------------------------------------------------------------------
// The preference store

void CColorDefinitions::LoadFromPrefs() {
    XAssertText(gPrefs, "gPrefs");
    // An XML preference wins outright: once one is found the old record is not consulted, even if
    // the XML sets no colour. The handle is disposed here whether LoadXML returns or throws.
    if (Handle xml = gPrefs->GetPrefHandle(kPrefXML)) {
        try {
            LoadXML(xml);
        } catch (...) {
            XDisposeHandle(xml);
            throw;
        }
        XDisposeHandle(xml);
        return;
    }
    UInt8 record[kStoredCount * 6];
    SInt32 length = sizeof record;
    // Anything but exactly 78 bytes (13 colours of 6) leaves the table untouched, so a short
    // record never fills part of it.
    if (gPrefs->GetPref(kPrefOldRecord, record, &length) != SInt32(sizeof record)) return;
    for (SInt32 i = 0; i < kStoredCount; ++i) {
        // Each colour is three big-endian 16-bit components. For i = 1 the bytes 6 to 11 go to
        // kStoredCodes[1], which is code 21.
        const UInt8* p = record + 6 * i;
        itsColorTable[kStoredCodes[i]] = RGBColor{GetBE16(p), GetBE16(p + 2), GetBE16(p + 4)};
    }
}

void CColorDefinitions::SaveToPrefs() const {
    XAssertText(gPrefs, "gPrefs");
    CHandleStream* stream = CHandleStream::OpenOutputStream(nullptr, 2048);
    try {
        // Only the XML form is written. An old record may stay in the store, but LoadFromPrefs no
        // longer reaches it once this preference exists.
        SaveXML(stream);
        gPrefs->SetPrefHandle(kPrefXML, stream->GetStreamHandle());
    } catch (...) {
        CObject::ForgetCObject(&stream);
        throw;
    }
    CObject::ForgetCObject(&stream);
}

void CColorDefinitions::MakeGlobal() {
    gColorDefs = New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
    // Loads over the defaults, so colours the preferences do not mention keep their initial
    // values. gPrefs must exist by now.
    gColorDefs->LoadFromPrefs();
}

void CColorDefinitions::DisposeGlobal() { CObject::ForgetCObject(&gColorDefs); }
