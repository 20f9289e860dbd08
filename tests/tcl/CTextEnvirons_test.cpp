// A pane's text settings on the current surface: the mask picks what is
// applied, and putting back restores all four saved settings.
#include <gtest/gtest.h>

#include "CTextEnvirons.h"
#include "SKSetTextFont.h"
#include "TestSupport.h"
#include "XGraphics.h"

namespace {

struct TextState {
    SInt16 font, size, face, mode;
    bool operator==(const TextState&) const = default;
};

TextState StateOf(XGraphics* g) {
    return {g->GetFontFamily(), g->GetFontSize(), g->GetFontStyle(), g->GetTextMode()};
}

void SetState(XGraphics* g, const TextState& s) {
    g->FontFamily(s.font);
    g->FontSize(s.size);
    g->FontStyle(s.face);
    g->TextMode(s.mode);
}

}  // namespace

TEST(CTextEnvirons, MaskedSettingsApplyAndPutBackRestoresTheSurface) {
    // The headless surface knows families 2, 3 and 4.
    const TextState before = {3, 12, 0, 1};
    const TextEnvRec wanted = {0, 4, 9, bold | italic, 2};
    struct Case {
        SInt16 mask;
        TextState during;
    } cases[] = {
        {0, before},
        {CTextEnvirons::kSetFont, {4, 12, 0, 1}},
        {CTextEnvirons::kSetFace, {3, 12, bold | italic, 1}},
        {CTextEnvirons::kSetSize, {3, 9, 0, 1}},
        {CTextEnvirons::kSetMode, {3, 12, 0, 2}},
        {CTextEnvirons::kSetFont | CTextEnvirons::kSetSize, {4, 9, 0, 1}},
        {CTextEnvirons::kSetAll, {4, 9, bold | italic, 2}},
        // Bits the environment does not know change nothing.
        {0x18, before},
    };
    XGraphics surface(10, 10);
    SKSetPort port(&surface);
    for (const Case& c : cases) {
        SetState(&surface, before);
        CTextEnvirons* env = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
        TextEnvRec rec = wanted;
        rec.setMask = c.mask;
        env->SetTextInfo(&rec);
        TextEnvRec back;
        env->GetTextInfo(&back);
        EXPECT_EQ(back.setMask, c.mask);
        EXPECT_EQ(back.size, 9);
        env->Restore();
        EXPECT_EQ(StateOf(&surface), c.during) << "mask " << c.mask;
        env->PutBack();
        EXPECT_EQ(StateOf(&surface), before) << "mask " << c.mask;
        env->Dispose();
    }
}

// Nothing to put back before a Restore, and nothing to act on without a
// current surface.
TEST(CTextEnvirons, PutBackNeedsARestoreAndASurface) {
    XGraphics surface(10, 10);
    const TextState before = {2, 18, underline, 1};
    SetState(&surface, before);
    CTextEnvirons* env = New<CTextEnvirons>(&CTextEnvirons::ITextEnvirons);
    TextEnvRec all = {CTextEnvirons::kSetAll, 4, 9, 0, 0};
    env->SetTextInfo(&all);
    {
        SKSetPort port(&surface);
        env->PutBack();
        EXPECT_EQ(StateOf(&surface), before);
    }
    {
        SKSetPort keep;
        gXGraphics = nullptr;
        env->Restore();
        env->PutBack();
    }
    EXPECT_EQ(StateOf(&surface), before);
    env->Dispose();
}
