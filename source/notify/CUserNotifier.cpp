/*
 * Turns templates and settings into the text that notifiers send and store. A template is filled
 * into a temporary stream and leaves it as a separate handle, so the stream can close at once. The
 * writers escape text for XML elements and attributes, and the descriptor functions convert a type
 * and its data bytes to text and back. A failed allocation or a missing default text leaves as an
 * exception.
 */
#include "CUserNotifier.h"

#include <cstdio>
#include <string>

#include "CHandleStream.h"
#include "CUserMessage.h"
#include "RXMLWriter.h"
#include "UResource.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

CHandleStream* CUserNotifier::BeginMessageStream() { return CHandleStream::OpenOutputStream(nullptr, 2048); }

void CUserNotifier::EndMessageStream(CHandleStream* stream) {
    if (stream) stream->Dispose();
}

Handle CUserNotifier::FillTemplate(Handle form, CUserMessage* message) {
    CHandleStream* stream = BeginMessageStream();
    Handle text = nullptr;
    try {
        // A throw while the template is being filled still closes the stream before it travels on;
        // on success the copy is taken while the stream is open.
        if (message)
            message->ConstructMessage(form, stream);
        else
            CUserMessage::ConstructTestMessage(form, stream);
        text = CopyHandle(stream->GetStreamHandle());
    } catch (...) {
        EndMessageStream(stream);
        throw;
    }
    EndMessageStream(stream);
    return text;
}

Handle CUserNotifier::NewDefaultText(SInt16 id) {
    Handle text = UResource::GetTEXTResource(id);
    if (!text) XThrow(-192);
    return CopyHandle(text);
}

void CUserNotifier::TakeHandle(Handle* slot, Handle h) {
    XAssertText(h, "message");
    // Storing the handle already held must do nothing, since freeing the slot first would leave it
    // pointing at freed memory.
    if (*slot == h) return;
    XForgetHandle(slot);
    *slot = h;
}

Handle CUserNotifier::CopyHandle(Handle h) {
    Handle copy = h ? XNewHandle(h) : XNewHandle(SInt32(0));
    if (!copy) XThrow(-108);
    return copy;
}

void CUserNotifier::WriteElementText(CStream* stream, Handle text) {
    if (text) RXMLWriter(stream).WriteElementValue(text);
}

void CUserNotifier::WriteAttrText(CStream* stream, const unsigned char* text) {
    // The reader takes raw bytes as Mac Roman and references as Unicode:
    // every byte beyond ASCII goes out as the reference of its character,
    // so a name like "Zo\x8A" reads back as it was written. Control
    // characters go the same way, which an attribute keeps only so.
    std::string out;
    for (SInt32 i = 1; i <= text[0]; ++i) {
        unsigned char c = text[i];
        if (const char* reference = RXMLWriter::AttributeReference(c)) {
            out += reference;
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char ref[16];
            // Example: 0x8A is U+00E4, so its reference carries the digits E4. Even eight digits
            // need only 13 bytes with the NUL.
            snprintf(ref, sizeof ref, "&#x%X;", unsigned(UString::MacRomanToUnicode(c)));
            out += ref;
        }
    }
    stream->Put(out.data(), SInt32(out.size()));
}

void CUserNotifier::FourCharText(UInt32 code, unsigned char* out) {
    out[0] = 4;
    PutBE32(out + 1, code);
}

void CUserNotifier::SaveAEDescXML(CStream* stream, const RAEDescText& desc) {
    Str255 type;
    FourCharText(desc.type, type);
    RXMLWriter writer(stream);
    writer.WritePCData(type + 1, 4);
    if (desc.data && XGetHandleSize(desc.data) > 0) writer.WriteHexValue(desc.data);
}

RAEDescText CUserNotifier::TakeAEDescXML(Handle text) {
    XAssertText(text, "dataH");
    RAEDescText desc;
    try {
        LoadAEDescXML(text, &desc);
    } catch (...) {
        XDisposeHandle(text);
        throw;
    }
    XDisposeHandle(text);
    return desc;
}

void CUserNotifier::LoadAEDescXML(Handle text, RAEDescText* desc) {
    // The descriptor is reset first, so a text under four bytes reads as the null type without
    // data.
    XForgetHandle(&desc->data);
    desc->type = kTypeNull;
    SInt32 size = text ? XGetHandleSize(text) : 0;
    if (size < 4) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*text);
    desc->type = GetBE32(p);
    if (size == 4) return;
    // Leaves room for an odd last digit: 9 bytes of text hold 5 digits after the type, so 2 + 1
    // bytes. HexToPtr sets count to the bytes it made, and the resize trims the rest.
    std::string bytes(size_t(size - 4) / 2 + 1, '\0');
    SInt32 count = SInt32(bytes.size());
    UString::HexToPtr(p + 4, size - 4, bytes.data(), &count);
    bytes.resize(size_t(count));
    desc->data = XNewHandle(bytes.data(), SInt32(bytes.size()));
    if (!desc->data) XThrow(-108);
}
