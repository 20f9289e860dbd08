/*
 * Renders one update as an XML element, using the table row found by its event code, for a
 * receiver's protocol version and address view. Write is the way in: outside sharing it formats
 * straight to the stream, and during sharing it first searches the kept forms and formats into a
 * side buffer on a miss. Format walks the row's attributes and then its content with one running
 * parameter number, so producers must add parameters in the order of the row.
 */
#include "CTarnUpdate.h"

#include <cstring>

#include "CHandleStream.h"
#include "CTarnConnection.h"
#include "FormFill.h"
#include "RXMLWriter.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"

namespace {

// Called by FormFillPtr with its data argument, here a Pascal string: a length byte, then the
// address text.
void FillLocalhost(CStream* stream, const unsigned char*, void* data, const unsigned char*) {
    const unsigned char* address = static_cast<const unsigned char*>(data);
    stream->Put(address + 1, address[0]);
}

// The template's bytes with ${LOCALHOST} filled, in ASCII.
void WriteTemplate(RXMLWriter& xml, const void* bytes, SInt32 len, const unsigned char* localhost) {
    // The entry name is a Pascal string whose first byte, 9, is the length of LOCALHOST and must
    // change with it.
    static const FormFillEntry kTable[] = {{reinterpret_cast<const unsigned char*>("\x09LOCALHOST"), FillLocalhost}};
    CHandleStream* filled = CHandleStream::OpenOutputStream(nullptr, 256);
    try {
        FormFillPtr(static_cast<const char*>(bytes), len, filled, kTable, 1, const_cast<unsigned char*>(localhost),
                    nullptr);
        Handle h = filled->GetBufferHandle();
        // The buffer is a relocatable handle, so it stays locked while its bytes are read.
        SKHandleLock lock(h);
        xml.WriteASCII(*h, filled->Size());
    } catch (...) {
        // Released on the error path too, or the buffer stream would leak.
        filled->Dispose();
        throw;
    }
    filled->Dispose();
}

void WriteText(CStream* stream, const char* text) { stream->Put(text, SInt32(strlen(text))); }

void WritePString(RXMLWriter& xml, const unsigned char* text) { xml.WriteASCII(text + 1, text[0]); }

}  // namespace

void CTarnUpdate::ITarnUpdate(TarnEventCode code, CTarnConnection* cause) {
    ITarnEvent(cause);
    itsEventCode = code;
}

void CTarnUpdate::Write(CStream* stream, CTarnConnection* receiver) const {
    Str255 localhost;
    receiver->GetLocalhostText(localhost);
    Write(stream, receiver->GetProtocolVersion(), localhost);
}

void CTarnUpdate::EndSharing() {
    // After two nested BeginSharing calls the first EndSharing goes from 2 to 1 and keeps the
    // forms; the second reaches 0 and clears them.
    if (itsSharing > 0 && --itsSharing == 0) itsForms.clear();
}

void CTarnUpdate::Reset() {
    // The sharing count is left alone, so the rest of a broadcast shares the new update's bytes.
    itsForms.clear();
    CTarnEvent::Reset();
}

void CTarnUpdate::Write(CStream* stream, UInt32 version, const unsigned char* localhost) const {
    // An update that writes nothing says so for each receiver, shared or not.
    if (itsSharing == 0 || itsParamCount == 0) {
        Format(stream, version, localhost);
        return;
    }
    const std::string view(reinterpret_cast<const char*>(localhost + 1), localhost[0]);
    for (const Form& form : itsForms) {
        if (form.version == version && form.localhost == view) {
            stream->Put(form.bytes.data(), SInt32(form.bytes.size()));
            return;
        }
    }
    // Nothing is kept for a code without a row, so each receiver gets its own debug line.
    if (UTarnTables::FindUpdate(itsEventCode) == nullptr) {
        Format(stream, version, localhost);  // its debug line
        return;
    }
    // Formatted in memory first: an exception in Format leaves neither a partial element in the
    // stream nor a partial form in itsForms.
    std::string bytes =
        CHandleStream::WrittenBytes(256, [&](CHandleStream* out) { Format(out, version, localhost); });
    stream->Put(bytes.data(), SInt32(bytes.size()));
    // The bytes are moved away here, so the Put has to come first.
    itsForms.push_back(Form{version, view, std::move(bytes)});
}

void CTarnUpdate::Format(CStream* stream, UInt32 version, const unsigned char* localhost) const {
    if (itsParamCount == 0) {
        gDebug->Printf("TarnUpdate has zero params.\r");
        return;
    }
    const TarnUpdateInfo* row = UTarnTables::FindUpdate(itsEventCode);
    if (row == nullptr) {
        gDebug->Printf("TarnUpdate not implemented.\r");
        return;
    }
    RXMLWriter xml(stream);
    Str255 element, value;
    UString::CtoPcopy(row->name, element);
    WriteText(stream, "<");
    WritePString(xml, element);
    WriteText(stream, " name='");
    GetNthParam(1, value);
    WritePString(xml, value);
    WriteText(stream, "'");

    // Parameter numbers advance for every attribute of the row, written or not.
    SInt32 next = 2;
    SInt32 attributes = UTarnTables::CountNames(row->attributes);
    for (SInt32 a = 1; a <= attributes; a++, next++) {
        Str255 attribute;
        UTarnTables::NthName(row->attributes, a, attribute);
        if (next > itsParamCount) continue;
        GetNthParam(next, value);
        unsigned char last = attribute[attribute[0]];
        if (last == '?') {
            // Shortening the length byte cuts the marker off the name that is written.
            attribute[0]--;
            if (value[0] == 0) continue;
        } else if (last == ')') {
            // Splits a name such as x(131072): open stops at 2, the digits give 131072, which is
            // major version 2, and the length becomes 1, leaving x.
            SInt32 open = attribute[0];
            while (open > 1 && attribute[open] != '(') open--;
            UInt32 needed = 0;
            for (SInt32 i = open + 1; i < attribute[0]; i++) needed = needed * 10 + UInt32(attribute[i] - '0');
            attribute[0] = UInt8(open - 1);
            if (version < needed || value[0] == 0) continue;
        } else if (last == '+') {
            // Unlike the two cases above, a template attribute is written even when its value is
            // empty.
            attribute[0]--;
            WriteText(stream, " ");
            WritePString(xml, attribute);
            WriteText(stream, "='");
            WriteTemplate(xml, value + 1, value[0], localhost);
            WriteText(stream, "'");
            continue;
        }
        WriteText(stream, " ");
        WritePString(xml, attribute);
        WriteText(stream, "='");
        WritePString(xml, value);
        WriteText(stream, "'");
    }

    if (row->content[0] == 0) {
        WriteText(stream, "/>");
        return;
    }
    WriteText(stream, ">");
    if (strcmp(row->content, "*") == 0 || strcmp(row->content, "+") == 0) {
        // With no parameter left, the element is still written as an opening and a closing tag.
        if (next <= itsParamCount) {
            Handle h = GetNthParam(next);
            SKHandleLock lock(h);
            if (row->content[0] == '*')
                xml.WriteASCII(*h, XGetHandleSize(h));
            else
                WriteTemplate(xml, *h, XGetHandleSize(h), localhost);
        }
    } else {
        SInt32 children = UTarnTables::CountNames(row->content);
        for (SInt32 c = 1; c <= children; c++, next++) {
            Str255 child;
            UTarnTables::NthName(row->content, c, child);
            Boolean optional = child[child[0]] == '?';
            if (optional) child[0]--;
            // A required child with a missing or empty parameter becomes an empty tag pair. A
            // skipped optional child still uses up its number.
            Handle h = next <= itsParamCount ? GetNthParam(next) : nullptr;
            SInt32 len = h == nullptr ? 0 : XGetHandleSize(h);
            if (optional && len == 0) continue;
            WriteText(stream, "<");
            WritePString(xml, child);
            WriteText(stream, ">");
            if (len > 0) {
                SKHandleLock lock(h);
                xml.WriteASCII(*h, len);
            }
            WriteText(stream, "</");
            WritePString(xml, child);
            WriteText(stream, ">");
        }
    }
    WriteText(stream, "</");
    WritePString(xml, element);
    WriteText(stream, ">");
}
