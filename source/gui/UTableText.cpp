#include "UTableText.h"

#include "CTextEnvirons.h"

void UTableText::SetTextSize(CEnvironment* environment, SInt16 size) {
    auto* text = dynamic_cast<CTextEnvirons*>(environment);
    if (!text) return;
    TextEnvRec rec;
    text->GetTextInfo(&rec);
    rec.size = size;
    text->SetTextInfo(&rec);
}
