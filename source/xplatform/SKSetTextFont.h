// Scope keepers of the drawing surface's text settings and of the current
// surface itself. Each keeper reads its setting from the surface current
// at construction (gXGraphics), optionally sets a new value, and puts the
// saved value back on that same surface when the scope ends, also when an
// exception passes and even if gXGraphics changed meanwhile. With no
// current surface they do nothing.
//
//   SKSetTextFont   the font family    SKSetTextSize  the font size
//   SKSetTextFace   the style bits     SKSetTextMode  the transfer mode
//
// SKSetPort keeps gXGraphics itself; its setting forms assert the surface
// or the pane, whose port becomes current when it has one.
#pragma once

#include "XGraphics.h"
#include "XPlatform.h"

class CPane;

template <SInt16 (XGraphics::*Get)(), void (XGraphics::*Set)(SInt16)>
class SKSetTextSetting {
public:
    SKSetTextSetting() : itsSurface(gXGraphics) {
        if (itsSurface) itsSaved = (itsSurface->*Get)();
    }
    explicit SKSetTextSetting(SInt16 value) : SKSetTextSetting() {
        if (itsSurface) (itsSurface->*Set)(value);
    }
    ~SKSetTextSetting() {
        if (itsSurface) (itsSurface->*Set)(itsSaved);
    }
    SKSetTextSetting(const SKSetTextSetting&) = delete;
    SKSetTextSetting& operator=(const SKSetTextSetting&) = delete;

private:
    XGraphics* itsSurface;
    SInt16 itsSaved = 0;
};

using SKSetTextFont = SKSetTextSetting<&XGraphics::GetFontFamily, &XGraphics::FontFamily>;
using SKSetTextSize = SKSetTextSetting<&XGraphics::GetFontSize, &XGraphics::FontSize>;
using SKSetTextFace = SKSetTextSetting<&XGraphics::GetFontStyle, &XGraphics::FontStyle>;
using SKSetTextMode = SKSetTextSetting<&XGraphics::GetTextMode, &XGraphics::TextMode>;

class SKSetPort {
public:
    SKSetPort() : itsSaved(gXGraphics) {}
    explicit SKSetPort(XGraphics* port) : itsSaved(gXGraphics) {
        XAssert(port);
        gXGraphics = port;
    }
    explicit SKSetPort(CPane* pane);
    ~SKSetPort() { gXGraphics = itsSaved; }
    SKSetPort(const SKSetPort&) = delete;
    SKSetPort& operator=(const SKSetPort&) = delete;

private:
    XGraphics* itsSaved;
};
