// The About texts: text resources filled through the About filler table.
#include "UAboutBoxInfo.h"

#include <zlib.h>

#include "CHandleStream.h"
#include "CWebStream.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"

// The build system sets the date of the sources ("Mmm d yyyy"). C's
// __DATE__ is not used: it is the day of the build, and it pads a one-digit
// day with a blank, so two builds of one revision would differ.
#ifndef TQ_COMPILE_DATE
#error "TQ_COMPILE_DATE must be set by the build"
#endif

namespace {

// The blocks start at 2048 bytes and grow by as much.
constexpr SInt32 kBlockSize = 2048;

void FillVersion(CStream* s, const unsigned char*, void*, const unsigned char*) {
    Str255 text;
    s->Printf("%#s", XGetApplicationVersionStr(text));
}

void FillZlibVersion(CStream* s, const unsigned char*, void*, const unsigned char*) {
    s->Printf("%s", zlibVersion());
}

void FillCompileDate(CStream* s, const unsigned char*, void*, const unsigned char*) {
    s->Printf("%s", TQ_COMPILE_DATE);
}

void FillCompileTime(CStream* s, const unsigned char*, void*, const unsigned char*) {
    s->Printf("(Release time is deprecated.)");
}

void FillCompilerVersion(CStream* s, const unsigned char*, void*, const unsigned char*) {
    s->Printf("(Compiler Version is deprecated.)");
}

void FillBuildTarget(CStream* s, const unsigned char*, void*, const unsigned char*) {
    Str255 text;
    s->Printf("%#s", XGetBuildTarget(text));
}

void FillBuildNumber(CStream* s, const unsigned char*, void*, const unsigned char*) {
    Str255 text;
    s->Printf("%#s", XGetBuildNumber(text));
}

}  // namespace

const FormFillEntry UAboutBoxInfo::cAboutFiller[] = {
    {"_VERSION"_p, FillVersion},         {"_ZLIBVERSION"_p, FillZlibVersion},
    {"_COMPILEDATE"_p, FillCompileDate}, {"_COMPILETIME"_p, FillCompileTime},
    {"_MWERKS"_p, FillCompilerVersion},  {"_BUILDTARGET"_p, FillBuildTarget},
    {"_BUILDNUMBER"_p, FillBuildNumber},
};
const SInt32 UAboutBoxInfo::cAboutFillerCount = SInt32(sizeof cAboutFiller / sizeof cAboutFiller[0]);

UAboutBoxInfo::MachineStatsPrinter UAboutBoxInfo::cMachineStatsPrinter = nullptr;

UAboutBoxInfo::MachineStatsPrinter UAboutBoxInfo::SetMachineStatsPrinter(MachineStatsPrinter printer) {
    MachineStatsPrinter old = cMachineStatsPrinter;
    cMachineStatsPrinter = printer;
    return old;
}

// ---------------------------------------------------------------------------
// Texts

Handle UAboutBoxInfo::FillTextResource(SInt16 textNumber) {
    Handle form = UResource::GetTEXTResource(textNumber);
    if (form == nullptr) XThrow(kErrResNotFound);
    // The resource stays the resource file's; only the filled copy is new.
    struct Release {
        Handle h;
        ~Release() { UResource::ReleaseResource(h); }
    } release{form};

    // The caller's block, which the stream fills but does not own: a
    // failure on the way frees it here.
    SKForgetHandle block(XNewHandle(kBlockSize));
    XThrowIfNULL(block.Get());
    SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(block.Get(), kBlockSize));
    FormFill(form, out.Get(), cAboutFiller, cAboutFillerCount, nullptr, nullptr);
    out->GetStreamHandle();
    return block.Detach();
}

Handle UAboutBoxInfo::GetAboutBoxText(SInt16 textNumber) { return FillTextResource(textNumber); }

// ---------------------------------------------------------------------------
// Web pages

void UAboutBoxInfo::InsertAndFree(CWebStream* stream, Handle text) {
    SKForgetHandle keeper(text);
    // Preformatted: both texts line their values up with blanks, which
    // HTML would run together.
    stream->InsertMarkedText(text, TRUE);
}

void UAboutBoxInfo::DoHTMLMethod_About(CWebStream* stream) { InsertAndFree(stream, FillTextResource(kAboutText)); }

void UAboutBoxInfo::DoHTMLMethod_Stats(CWebStream* stream) {
    SKForgetHandle block(XNewHandle(kBlockSize));
    XThrowIfNULL(block.Get());
    {
        SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(block.Get(), kBlockSize));
        if (cMachineStatsPrinter) cMachineStatsPrinter(out.Get());
        out->GetStreamHandle();
    }
    InsertAndFree(stream, block.Detach());
}
