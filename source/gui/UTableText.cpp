/*
 * Changes a text environment by reading its whole record, altering the font and size and writing
 * it back, which keeps the other fields; SetTextSize passes on the present font.
 */
#include "UTableText.h"

#include "CTextEnvirons.h"

void UTableText::SetTextSize(CEnvironment* environment, SInt16 size) {
    auto* text = dynamic_cast<CTextEnvirons*>(environment);
    if (!text) return;
    TextEnvRec rec;
    text->GetTextInfo(&rec);
    SetTextFont(environment, rec.font, size);
}

void UTableText::SetTextFont(CEnvironment* environment, SInt16 font, SInt16 size) {
    auto* text = dynamic_cast<CTextEnvirons*>(environment);
    if (!text) return;
    TextEnvRec rec;
    text->GetTextInfo(&rec);
    rec.font = font;
    rec.size = size;
    text->SetTextInfo(&rec);
}
