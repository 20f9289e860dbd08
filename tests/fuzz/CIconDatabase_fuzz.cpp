// libFuzzer entry point for custom icon files.
//
// The input is the whole of one file in the "Custom Icons" folder. A new
// icon store loads it: it must hold an icon of the file exactly when the
// file starts with the PNG signature or has "JFIF" at bytes 6 to 9 (and is
// at least 10 bytes long). That icon is measured, drawn and written as PNG;
// the PNG must decode (with the system libgd), be as large as the icon
// measures (10 x 10 for a file that does not decode), and show the same
// colours as the file decoded on its own. A finding is any sanitizer
// report, an assertion, an exception or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <gd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CIconDatabase.h"
#include "FuzzIconStore.h"
#include "FuzzSupport.h"
#include "RIconID.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPaletteImage.h"

namespace {

using tqfuzz::Finding;

void Check(bool ok, const char* what) {
    if (!ok) Finding(what);
}

UInt32 RGB(const tqgd::gdImage* im, int x, int y) {
    int i = im->pixels[size_t(y) * size_t(im->sx) + size_t(x)];
    return UInt32(im->red[i]) << 16 | UInt32(im->green[i]) << 8 | UInt32(im->blue[i]);
}

}  // namespace

// The built-in icons are the program's own resources.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    // libgd's warnings about broken JPEG files would flood the output.
    gdSetErrorMethod([](int, const char*, va_list) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CIconDatabase_fuzz", true);
    const std::string folder = tqfuzz::SetUpIconStore();
    const std::string path = folder + "/Icon.png";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) Finding("cannot write the icon file");
    fwrite(data, 1, size, f);
    fclose(f);
    static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const bool isIcon = size >= 10 && (memcmp(data, kPNG, 8) == 0 || memcmp(data + 6, "JFIF", 4) == 0);
    XGraphics surface(40, 40);
    gXGraphics = &surface;
    try {
        gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        RIconID icon("Custom Icons.Icon.png"_p);
        Check(icon.IsValid() == isIcon, "the loader's verdict");
        Check(gIconDatabase->GetIconCount("Custom Icons"_p) == (isIcon ? 1 : 0), "icon count");
        SInt16 width = -1, height = -1;
        icon.CalcSize(&width, &height);
        Check(width >= 0 && height >= 0, "negative size");
        icon.DrawIcon(Point{3, 5}, width, height, FALSE);
        Handle png = icon.SaveIconAsPNG();
        Check(png != nullptr, "no PNG");
        Check(gXGraphics == &surface, "target not put back");
        gdImagePtr decoded = gdImageCreateFromPngPtr(int(XGetHandleSize(png)), *png);
        Check(decoded != nullptr, "the PNG does not decode");
        Check(gdImageSX(decoded) == std::max<int>(width, 1) && gdImageSY(decoded) == std::max<int>(height, 1),
              "PNG size");
        if (isIcon) {
            std::unique_ptr<tqgd::gdImage, void (*)(tqgd::gdImage*)> source(
                tqgd::CreateFromPngOrJpegData(data, SInt32(size), CIconDatabase::kMaxImagePixels),
                tqgd::gdImageDestroy);
            if (source && (source->sx > CIconDatabase::kMaxImageSide || source->sy > CIconDatabase::kMaxImageSide))
                source.reset();
            if (!source) Check(width == 10 && height == 10, "a file too large is 10 x 10");
            if (source) {
                Check(source->sx == width && source->sy == height, "measured size");
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        int c = gdImageGetPixel(decoded, x, y);
                        UInt32 ours = gdImageTrueColor(decoded)
                                          ? UInt32(c) & 0xFFFFFF
                                          : UInt32(gdImageRed(decoded, c)) << 16 | UInt32(gdImageGreen(decoded, c)) << 8 |
                                                UInt32(gdImageBlue(decoded, c));
                        if (ours != RGB(source.get(), x, y)) Finding("PNG pixels differ from the file's");
                    }
            }
        }
        gdImageDestroy(decoded);
        XDisposeHandle(png);
        CObject::ForgetCObject(&gIconDatabase);
    } catch (...) {
        Finding("an exception");
    }
    gXGraphics = nullptr;
    return 0;
}
