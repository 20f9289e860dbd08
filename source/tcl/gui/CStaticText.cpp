/*
 * Keeps a block of bytes in a handle and draws it with a text engine built anew for each drawing,
 * so no layout is kept in between. The setters all end in SetTextPtr, which compares, resizes,
 * copies and refreshes; Draw uses the handle and style fields as they stand at that moment.
 * IEditText must run first, since it makes the handle that Draw dereferences.
 */
#include "CStaticText.h"

#include <cstring>

#include "CEditText.h"
#include "LongRect.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextEngine.h"

void CStaticText::IEditText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                            SInt32 vEncl, SizingOption hSizing, SizingOption vSizing, SInt16 aLineWidth) {
    XAssertText(aLineWidth == -1, "aLineWidth == -1");
    IPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    itsText = XNewHandle(0);
    XThrowIfNULL(itsText);
    itsFont = 0;
    itsSize = 12;
    itsFace = 0;
    itsAlignCmd = kAlignLeft;
}

void CStaticText::Dispose() {
    XForgetHandle(&itsText);
    CPane::Dispose();
}

SInt32 CStaticText::GetLength() const { return itsText ? XGetHandleSize(itsText) : 0; }

void CStaticText::SetTextPtr(const void* data, SInt32 len) {
    XAssertText(len >= 0, "len >= 0");
    XAssertText(data != nullptr, "data != NULL");
    // memcmp runs only when the lengths agree and are not 0. Handing the pane its own handle also
    // ends here, before the resize could disturb the source.
    if (len == GetLength() && (len == 0 || memcmp(*itsText, data, size_t(len)) == 0)) return;
    XThrowIfError(XResizeHandle(itsText, len));
    if (len > 0) memcpy(*itsText, data, size_t(len));
    Refresh();
}

void CStaticText::SetTextHandle(Handle dataH) {
    XAssertText(dataH != nullptr, "dataH");
    SetTextPtr(*dataH, XGetHandleSize(dataH));
}

// The first byte is the length, so at most 255 bytes are taken.
void CStaticText::SetTextString(const unsigned char* text) { SetTextPtr(text + 1, text[0]); }

void CStaticText::Draw(Rect*) {
    XGraphics* g = GetPort() ? GetPort() : gXGraphics;
    if (!g) return;
    Rect box;
    FrameToQDR(&itsFrame, &box);
    g->EraseRect(&box);
    // Laid out and drawn as a text pane's text is, wrapped at the frame.
    const LongRect frame = {box.top, box.left, box.bottom, box.right};
    XTextStyle style;
    style.font = itsFont;
    // A size of 0 or less draws as 12, while GetFontSize still returns the stored value.
    style.size = itsSize > 0 ? itsSize : 12;
    style.face = itsFace;
    XTextEngine engine(CEditText::GetTextMetrics(), &frame, &frame, &style, FALSE);
    engine.SetText(*itsText, GetLength());
    engine.SetJustification(itsAlignCmd == kAlignRight    ? XTextEngine::kJustRight
                            : itsAlignCmd == kAlignCenter ? XTextEngine::kJustCentre
                                                          : XTextEngine::kJustLeft);
    engine.Draw(g, &frame);
}
