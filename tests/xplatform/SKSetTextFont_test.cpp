#include "SKSetTextFont.h"

#include <functional>

#include "TestSupport.h"

namespace {

// Runs body inside a keeper that set the value.
template <typename Keeper>
void InScope(SInt16 value, const std::function<void()>& body) {
    Keeper keeper(value);
    body();
}

// Each text keeper over its setting: set in the scope, back after it, also
// when an exception leaves the scope, and on the surface it began on when
// the current surface changed inside.
TEST(TextKeepers, PutTheSettingBackOnTheirOwnSurfaceOnEveryExit) {
    struct Case {
        const char* name;
        void (*scope)(SInt16, const std::function<void()>&);
        SInt16 (XGraphics::*get)();
        void (XGraphics::*set)(SInt16);
        SInt16 before, inside;
    } cases[] = {
        {"font", InScope<SKSetTextFont>, &XGraphics::GetFontFamily, &XGraphics::FontFamily, 3, 4},
        {"size", InScope<SKSetTextSize>, &XGraphics::GetFontSize, &XGraphics::FontSize, 12, 9},
        {"face", InScope<SKSetTextFace>, &XGraphics::GetFontStyle, &XGraphics::FontStyle, bold, bold | italic},
        {"mode", InScope<SKSetTextMode>, &XGraphics::GetTextMode, &XGraphics::TextMode, 1, 3},
    };
    XGraphics first(8, 8), second(8, 8);
    XGraphics* saved = gXGraphics;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gXGraphics = &first;
        (first.*c.set)(c.before);
        EXPECT_XTHROW(c.scope(c.inside,
                              [&] {
                                  EXPECT_EQ((first.*c.get)(), c.inside);
                                  XThrow(kErrParam);
                              }),
                      kErrParam);
        EXPECT_EQ((first.*c.get)(), c.before);
        (second.*c.set)(c.before);
        c.scope(c.inside, [&] {
            gXGraphics = &second;
            (second.*c.set)(c.inside);
        });
        EXPECT_EQ((first.*c.get)(), c.before);
        EXPECT_EQ((second.*c.get)(), c.inside);
    }
    gXGraphics = saved;
}

TEST(TextKeepers, SetPortSwitchesForTheScopeAndRefusesNoSurface) {
    XGraphics* saved = gXGraphics;
    XGraphics surface(4, 4);
    gXGraphics = nullptr;
    {
        SKSetTextSize size(10);  // no surface: nothing to keep
        SKSetPort port(&surface);
        EXPECT_EQ(gXGraphics, &surface);
    }
    EXPECT_EQ(gXGraphics, nullptr);
    EXPECT_ASSERTION(SKSetPort port(static_cast<XGraphics*>(nullptr)), "port");
    gXGraphics = saved;
}

}  // namespace
