/*
 * Incoming XML bytes become events for a target. The parser calls a router, which passes each
 * callback to the current handler: at first the main handler, which looks the message up in a
 * table, adds its attributes to the event as parameters and may hand the content to a sub-handler.
 * Sub-handlers add their parameters to that same event, and at depth 0 they give control back so
 * that the main handler can deliver the event and reset it. One event and one set of sub-handlers
 * serve message after message, so state kept for one message must be cleared before the next. The
 * first error stops all later input.
 */
#include "RTarnXmlHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "CHandleStream.h"
#include "CTarnEvent.h"
#include "RBase64.h"
#include "RTarnParamReaders.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"

namespace {

// Shared by all handlers in the process. While it is empty no upload file is made: the file's name
// still becomes a parameter, but its text is dropped.
std::string gUploadFolder;

// The first name carries its length in byte 0, the second ends in a zero. Comparing lengths first
// keeps memcmp inside both, and makes "edge" differ from "edges".
Boolean SameXmlName(const unsigned char* a, const char* b) {
    size_t len = strlen(b);
    return a[0] == len && memcmp(a + 1, b, len) == 0;
}

Boolean SameNameCaseInsens(const unsigned char* a, const char* b) {
    Str255 other;
    UString::CtoPcopy(b, other);
    return UString::EqualsCaseInsens(a, other);
}

// Cuts the name to max bytes, so out needs room for max + 1: with max 7, a name of ten bytes is
// stored as length 7 and its first seven bytes.
void CopyName(const unsigned char* name, unsigned char* out, SInt32 max) {
    SInt32 len = name[0] > max ? max : name[0];
    memcpy(out + 1, name + 1, size_t(len));
    out[0] = UInt8(len);
}

// The value of an attribute as a parameter; empty when absent.
void AddAttrParam(CTarnEvent* event, RXMLAttrList* attrs, const unsigned char* attrName) {
    const unsigned char* value = attrs->GetAttrValue(attrName);
    if (value != nullptr)
        event->AddParam(value);
    else
        event->AddParam(SInt32(0));
}

void AddAttrParamC(CTarnEvent* event, RXMLAttrList* attrs, const char* attrName) {
    Str255 name;
    UString::CtoPcopy(attrName, name);
    AddAttrParam(event, attrs, name);
}

// Base64 decoded piece by piece; each piece's bytes go to `out`.
class Base64Piecewise {
public:
    // The decoder writes into the scratch stream, so itsScratch must stay declared before
    // itsDecoder: members are initialised in declaration order, whatever the order written here.
    Base64Piecewise() : itsScratch(CHandleStream::OpenOutputStream(nullptr, 1024)), itsDecoder(itsScratch) {}
    ~Base64Piecewise() { itsScratch->Dispose(); }
    Base64Piecewise(const Base64Piecewise&) = delete;
    Base64Piecewise& operator=(const Base64Piecewise&) = delete;

    template <typename Out>
    void Decode(const char* data, SInt32 len, Out out) {
        itsDecoder.Decode(data, len);
        Drain(out);
    }
    // Must follow the last piece, because the decoder may still hold input that only DecodeFinish
    // turns into bytes.
    template <typename Out>
    void Finish(Out out) {
        itsDecoder.DecodeFinish();
        Drain(out);
    }

private:
    template <typename Out>
    void Drain(Out out) {
        SInt32 n = itsScratch->Size();
        if (n == 0) return;
        Handle h = itsScratch->GetBufferHandle();
        {
            // The callback gets a bare pointer into the handle and may allocate memory, which
            // could move an unlocked block. The inner scope ends the lock before the stream is
            // truncated below.
            SKHandleLock lock(h);
            out(*h, n);
        }
        // Emptying the stream here makes its size after the next Decode count new bytes only;
        // otherwise earlier output would be passed on twice.
        itsScratch->MoveTo(0);
        itsScratch->Truncate(0);
    }
    CHandleStream* itsScratch;
    RBase64 itsDecoder;
};

}  // namespace

// ---------------------------------------------------------------------------
// Sub-handlers

void RTarnSubHandler::Error(const char* message) { itsMain->Error(message); }

// The supervisor is made current first and then told of the end itself, since the router gave that
// callback to this handler alone. ParamHandler relies on this to see that its named child has
// closed.
void RTarnSubHandler::ReturnToSupervisor(const unsigned char* name) {
    RXMLParser::ContentHandler* supervisor = itsSupervisor;
    itsMain->RestoreHandler(supervisor);
    if (supervisor != nullptr) supervisor->EndElement(name);
}

// Makes the main handler current and passes it the end. At depth 0 that delivers the event; for an
// ignored element deeper down the main handler returns at once and the message goes on.
void RTarnSubHandler::EndMessage(const unsigned char* name) {
    itsMain->RestoreHandler(nullptr);
    itsMain->EndElement(name);
}

// An element's own level is already counted in its StartElement and no longer counted in its
// EndElement. A message therefore starts at depth 1 and ends at depth 0, and its direct children
// start at 2 and end at 1.
SInt32 RTarnSubHandler::Depth() const { return itsMain->GetParser()->GetElementDepth(); }

CTarnEvent* RTarnSubHandler::Event() const { return itsMain->GetEvent(); }

namespace {

// Text of unknown elements is dropped; the end of the element it stands
// for (or of the message) gives control back.
class IgnoreHandler : public RTarnSubHandler {
public:
    using RTarnSubHandler::RTarnSubHandler;
    // Called from the main handler's StartElement, so the depth noted is that of the ignored
    // element itself.
    void Begin(const unsigned char* name) {
        CopyName(name, itsName, RTarnXmlHandler::kMaxElementName);
        itsDepth = Depth();
    }
    void StartElement(const unsigned char* name, RXMLAttrList*) override {
        gDebug->Printf("IgnoreTarnStartElement(%#s)\r", name);
    }
    void EndElement(const unsigned char* name) override {
        // An element ignored at depth 3 ends when the depth is back to 2. A child of the same name
        // starts at 4 and ends at 3, so it does not end the skipping early.
        if (Depth() == 0 || (Depth() == itsDepth - 1 && UString::EqualsExactMatch(name, itsName))) {
            EndMessage(name);
            return;
        }
        gDebug->Printf("IgnoreTarnEndElement(%#s)\r", name);
    }
    void Characters(char*, SInt32) override {}

private:
    Str255 itsName = {0};
    SInt32 itsDepth = 0;
};

// KE_addedge: start and end of the edge, width and style of its line.
class EdgeHandler : public RTarnSubHandler {
public:
    using RTarnSubHandler::RTarnSubHandler;
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (SameXmlName(name, "edge")) {
            AddAttrParamC(Event(), attrs, "start");
            AddAttrParamC(Event(), attrs, "end");
        } else if (SameXmlName(name, "line")) {
            AddAttrParamC(Event(), attrs, "width");
            AddAttrParamC(Event(), attrs, "style");
        }
    }
    // After the edge closes, the main handler is current again, so a second edge in the same
    // message adds no parameters.
    void EndElement(const unsigned char* name) override {
        if (Depth() == 0)
            EndMessage(name);
        else if (SameXmlName(name, "edge"))
            ReturnToSupervisor(name);
    }
    void Characters(char*, SInt32) override {}
};

// A colour table: one parameter of "name=rrggbb," entries.
class ColorTableHandler : public RTarnSubHandler {
public:
    using RTarnSubHandler::RTarnSubHandler;
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (SameXmlName(name, "colortable")) {
            // The empty parameter is added before any colour is read, so a table without entries
            // still takes its position, and the entries below have something to append to.
            Event()->AddParam(SInt32(0));
            itsOpen = TRUE;
            return;
        }
        if (!itsOpen || !SameXmlName(name, "color")) return;
        const unsigned char* values[4];
        const char* names[4] = {"name", "r", "g", "b"};
        for (int i = 0; i < 4; i++) {
            Str255 attr;
            UString::CtoPcopy(names[i], attr);
            values[i] = attrs->GetAttrValue(attr);
            // A colour lacking its name or one of its three components is left out whole; the
            // entries around it stay.
            if (values[i] == nullptr) return;
        }
        UInt32 rgb[3] = {0, 0, 0};
        for (int i = 0; i < 3; i++) UString::Scanf(values[i + 1], "%lu", &rgb[i]);
        Str255 entry;
        // Each component is cut to its low byte and written as two hex digits: red 255, green 128,
        // blue 0 gives "name=ff8000,", and a component of 256 gives 00. One that cannot be read as
        // a number stays 0.
        UString::Printf(entry, "%#s=%2.2lx%2.2lx%2.2lx,", values[0], rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
        Event()->AppendDataToLastParam(entry + 1, entry[0]);
    }
    void EndElement(const unsigned char* name) override {
        if (Depth() == 0) {
            itsOpen = FALSE;
            EndMessage(name);
        } else if (SameXmlName(name, "colortable")) {
            itsOpen = FALSE;
            ReturnToSupervisor(name);
        }
    }
    void Characters(char*, SInt32) override {}

private:
    Boolean itsOpen = FALSE;
};

// A file in Base64 ("zip" or "base64", any case) into an anonymous file.
class ZipHandler : public RTarnSubHandler {
public:
    using RTarnSubHandler::RTarnSubHandler;
    ~ZipHandler() override { Abandon(); }

    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (!SameNameCaseInsens(name, "zip") && !SameNameCaseInsens(name, "base64")) return;
        // itsDepth is nonzero from the start of a file element to its end, even when its name was
        // refused, so a file element inside another is an error in both cases.
        if (itsDepth != 0) {
            Error("nested file element");
            return;
        }
        // One file a message: a second element is dropped with its text.
        if (itsDone) return;
        // The literal starts with its own length byte. The hex escape ends at "n" because that is
        // not a hex digit; an attribute name starting with a to f would be swallowed by the escape
        // and need a split literal.
        const unsigned char* fileName = attrs->GetAttrValue(reinterpret_cast<const unsigned char*>("\x04name"));
        // Without a name the element adds no parameter and does not count as the message's one
        // file, so a later named element can still be taken.
        if (fileName == nullptr) return;
        itsDepth = Depth();
        if (!IsLegalName(fileName)) {
            gDebug->Printf("Tarn file refused: bad file name.\r");
            // The empty parameter holds the name's position. No file is opened, so Characters
            // drops the element's text.
            Event()->AddParam(SInt32(0));
            return;
        }
        Event()->AddParam(fileName);
        Open();
    }
    void EndElement(const unsigned char* name) override {
        if (Depth() == 0) {
            Finish();
            // The handler is reused, so the next message must be able to bring its own file.
            itsDone = FALSE;
            EndMessage(name);
        } else if (itsDepth != 0 && Depth() == itsDepth - 1) {
            Finish();
            itsDone = TRUE;
        }
    }
    void Characters(char* data, SInt32 length) override {
        if (itsFd < 0) return;
        itsDecoder->Decode(data, length, [this](const char* bytes, SInt32 n) { Buffer(bytes, n); });
    }

private:
    // Refuses an empty name, the two directory names, and any name holding a slash or a zero byte.
    // The name travels only as a parameter; the path on disk is built in Open without it.
    static Boolean IsLegalName(const unsigned char* name) {
        if (name[0] == 0) return FALSE;
        if (SameXmlName(name, ".") || SameXmlName(name, "..")) return FALSE;
        for (SInt32 i = 1; i <= name[0]; i++)
            if (name[i] == '/' || name[i] == 0) return FALSE;
        return TRUE;
    }
    void Open() {
        const std::string& folder = RTarnXmlHandler::GetUploadFolder();
        if (folder.empty()) return;
        std::string path = folder + "/TQupXXXXXX";
        // mkostemp replaces the six X characters in place, so it needs a writable copy ending in
        // zero; the finished path is read back from the same buffer.
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        // mkostemp makes the file 0600, so it is private from its first byte.
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            gDebug->Printf("Tarn file: cannot make a file for the upload (errno %d).\r", errno);
            return;
        }
        itsFd = fd;
        itsPath.assign(name.data());
        itsPending.clear();
        itsFailedWrite = FALSE;
        itsDecoder = std::make_unique<Base64Piecewise>();
    }
    // Decoded bytes are gathered and written 64 KB at a time.
    void Buffer(const char* bytes, SInt32 n) {
        itsPending.append(bytes, size_t(n));
        // The whole buffer goes out at once, so a write can exceed the limit: 65000 bytes waiting
        // plus 3000 new ones are written as 68000.
        if (itsPending.size() >= kWriteSize) FlushPending();
    }
    void FlushPending() {
        WriteAll(itsPending.data(), SInt32(itsPending.size()));
        itsPending.clear();
    }
    // write may take only part of the bytes, so the loop advances by what was taken and retries
    // after a signal. A result of 0 counts as failure, which keeps the loop from spinning. The
    // failure flag stays set until the next Open, so later flushes write nothing.
    void WriteAll(const char* bytes, SInt32 n) {
        while (n > 0 && !itsFailedWrite) {
            ssize_t done = write(itsFd, bytes, size_t(n));
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                itsFailedWrite = TRUE;
                break;
            }
            bytes += done;
            n -= SInt32(done);
        }
    }
    // The order matters: the decoder's last bytes go into the buffer, the buffer goes to the file,
    // and only then is the file closed. Without an open file only the depth is cleared.
    void Finish() {
        itsDepth = 0;
        if (itsFd < 0) return;
        itsDecoder->Finish([this](const char* bytes, SInt32 n) { Buffer(bytes, n); });
        FlushPending();
        itsDecoder.reset();
        // After a failed write the && skips this close and the next line does it, so the
        // descriptor is closed once on either path. A close that fails also counts as a failed
        // upload.
        Boolean ok = !itsFailedWrite && close(itsFd) == 0;
        if (itsFailedWrite) close(itsFd);
        itsFd = -1;
        if (ok) {
            // The event deletes it unless a command takes it.
            Event()->SetUpload(itsPath);
        } else {
            gDebug->Printf("Tarn file: the upload could not be written.\r");
            unlink(itsPath.c_str());
        }
        itsPath.clear();
    }
    // Used on destruction, when the file element never ended: the partial file is deleted and the
    // event is not told of it.
    void Abandon() {
        itsPending.clear();
        if (itsFd < 0) return;
        close(itsFd);
        itsFd = -1;
        unlink(itsPath.c_str());
        itsPath.clear();
    }

    static constexpr size_t kWriteSize = 65536;
    int itsFd = -1;
    std::string itsPath;
    std::string itsPending;
    SInt32 itsDepth = 0;
    Boolean itsDone = FALSE;
    Boolean itsFailedWrite = FALSE;
    std::unique_ptr<Base64Piecewise> itsDecoder;
};

// KE_paste: each flavour's type and data; the program's own flavour
// "tQ!r" is Base64, every other type is kept as it arrives.
class FlavorHandler : public RTarnSubHandler {
public:
    using RTarnSubHandler::RTarnSubHandler;
    void Begin(const unsigned char* name) { CopyName(name, itsMessage, RTarnXmlHandler::kMaxElementName); }
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        // Any new element ends the flavour that is open, so text after a nested element is not
        // added to its data.
        CloseStream();
        if (!SameXmlName(name, "flavor")) return;
        const unsigned char* type = attrs->GetAttrValue(reinterpret_cast<const unsigned char*>("\x04type"));
        if (type == nullptr) return;
        // The type is cut to 7 bytes, and the cut form is both the parameter and what is compared
        // with the Base64 type below.
        CopyName(type, itsType, 7);
        Event()->AddParam(itsType);
        gDebug->Printf("Flavor OpenStream - %#s\r", itsType);
        // Each flavour gives two parameters, the type and then its data. The data starts empty and
        // grows as text arrives, so a flavour without text still makes a pair.
        Event()->AddParam(SInt32(0));
        itsOpen = TRUE;
        if (SameXmlName(itsType, "tQ!r")) itsDecoder = std::make_unique<Base64Piecewise>();
    }
    void EndElement(const unsigned char* name) override {
        CloseStream();
        if (Depth() == 0) EndMessage(name);
    }
    void Characters(char* data, SInt32 length) override {
        if (!itsOpen) return;
        if (itsDecoder)
            itsDecoder->Decode(data, length, [this](const char* b, SInt32 n) { Event()->AppendDataToLastParam(b, n); });
        else
            Event()->AppendDataToLastParam(data, length);
    }

private:
    // Finishing the decoder appends to the last parameter, so this must run before another
    // parameter is added. Calling it with nothing open does no harm, which lets every element
    // start and end call it.
    void CloseStream() {
        if (!itsOpen) return;
        itsOpen = FALSE;
        if (itsDecoder) {
            itsDecoder->Finish([this](const char* b, SInt32 n) { Event()->AppendDataToLastParam(b, n); });
            itsDecoder.reset();
        }
        gDebug->Printf("Flavor CloseStream - %#s\r", itsType);
        itsType[0] = 0;
    }
    Str255 itsMessage = {0};
    Str255 itsType = {0};
    Boolean itsOpen = FALSE;
    std::unique_ptr<Base64Piecewise> itsDecoder;
};

// A reply's body (parameter 2): its text, except that a "mapstatus"
// element puts its record there in the tagged stream form: the strings
// name and status, then the counts down, alarm, warn and okay (absent or
// not a number: 0). The record replaces what came before it, so that the
// reader finds it at the start.
class ResponseHandler : public RTarnSubHandler {
public:
    using RTarnSubHandler::RTarnSubHandler;
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        // Parameter 2 must already exist to be replaced. The main handler adds the empty body
        // after the row's attributes, before this handler becomes current.
        if (!SameXmlName(name, "mapstatus") || Event()->GetParamCount() < 2) return;
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 128);
        try {
            for (const char* text : {"name", "status"}) {
                Str255 key;
                UString::CtoPcopy(text, key);
                const unsigned char* value = attrs->GetAttrValue(key);
                out->SafePutStr255(value != nullptr ? value : reinterpret_cast<const unsigned char*>(""));
            }
            for (const char* count : {"down", "alarm", "warn", "okay"}) {
                Str255 key;
                UString::CtoPcopy(count, key);
                const unsigned char* value = attrs->GetAttrValue(key);
                SInt32 number = 0;
                // With down "3", no alarm, warn "x" and okay "12", the record holds 3, 0, 0 and
                // 12; a bad count never shifts those after it.
                if (value == nullptr || UString::Scanf(value, "%ld", &number) != 1) number = 0;
                out->SafePutLong(number);
            }
            Handle h = out->GetBufferHandle();
            // The lock lives inside the try block, so it is released before the stream is disposed
            // of, both on the normal path and when an exception is thrown.
            SKHandleLock lock(h);
            Event()->ReplaceParam(2, *h, out->Size());
        } catch (...) {
            out->Dispose();
            throw;
        }
        out->Dispose();
    }
    void EndElement(const unsigned char* name) override {
        if (Depth() == 0) EndMessage(name);
    }
    void Characters(char* data, SInt32 length) override { Event()->AppendDataToLastParam(data, length); }
};

// Structured content: free elements ("*") or named children in order.
class ParamHandler : public RTarnSubHandler {
public:
    ParamHandler(RTarnXmlHandler* main, ColorTableHandler* colors)
        : RTarnSubHandler(main), itsColors(colors), itsReaders(main) {}
    void SetTarnEventInfo(const TarnEventInfo* row) {
        itsRow = row;
        itsNext = 1;
        // The state is -1 for free elements, 0 while waiting for the next named child, and
        // otherwise the number of the child now open. itsNext is the number of the name expected
        // next.
        itsState = strcmp(row->content, "*") == 0 ? -1 : 0;
        itsTextTarget = TRUE;
    }
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (itsState > 0) return;
        if (itsState == 0) {
            // Children of the message only, in the order of the list.
            if (Depth() != 2) return;
            Str255 expected;
            UTarnTables::NthName(itsRow->content, itsNext, expected);
            // Only the next expected name is taken. For a list of a, b and c, a message with a and
            // then c fills a, skips c because b is awaited, and gets two empty parameters at its
            // end.
            if (!UString::EqualsExactMatch(expected, name)) return;
            itsState = itsNext++;
        }
        Select(name, attrs);
    }
    void EndElement(const unsigned char* name) override {
        if (Depth() == 0) {
            if (itsState != -1) {
                SInt32 count = UTarnTables::CountNames(itsRow->content);
                // Names that never came get empty parameters, so that later readers find the full
                // number of positions.
                for (; itsNext <= count; itsNext++) Event()->AddParam(SInt32(0));
            }
            EndMessage(name);
            return;
        }
        // The child's own end brings the depth to 1. Elements nested in it end deeper, even under
        // the same name, and leave it open.
        if (itsState > 0 && Depth() == 1) {
            Str255 child;
            UTarnTables::NthName(itsRow->content, itsState, child);
            if (UString::EqualsExactMatch(child, name)) itsState = 0;
        }
    }
    void Characters(char* data, SInt32 length) override {
        // Text between named children is dropped, as is text that arrives before there is a
        // parameter to hold it.
        if (itsState == 0 || Event()->GetParamCount() == 0 || !itsTextTarget) return;
        Event()->AppendDataToLastParam(data, length);
    }

private:
    void Select(const unsigned char* name, RXMLAttrList* attrs) {
        if (SameXmlName(name, "colortable")) {
            // The same colour handler also serves the main handler for messages that are colour
            // tables, so its supervisor is set again at each use.
            itsColors->SetSupervisor(this);
            itsMain->RestoreHandler(itsColors);
            // The router has already delivered this start here, so it must be passed on by hand;
            // the new handler would otherwise see only what follows.
            itsColors->StartElement(name, attrs);
            return;
        }
        if (RTarnSubHandler* reader = itsReaders.Select(name, this)) {
            // Text after a reader's element is not part of what it wrote.
            itsTextTarget = FALSE;
            itsMain->RestoreHandler(reader);
            reader->StartElement(name, attrs);
            return;
        }
        itsTextTarget = TRUE;
        Event()->AddParam(SInt32(0));
    }
    ColorTableHandler* itsColors;
    RTarnParamReaders itsReaders;
    const TarnEventInfo* itsRow = nullptr;
    SInt32 itsNext = 1;
    SInt32 itsState = 0;
    Boolean itsTextTarget = TRUE;
};

}  // namespace

// params keeps a pointer to colors, so the two must stay together at a fixed address; the struct
// is built once on the heap and never moved.
struct RTarnXmlHandler::SubHandlers {
    explicit SubHandlers(RTarnXmlHandler* main)
        : ignore(main), edge(main), colors(main), zip(main), flavor(main), response(main), params(main, &colors) {}
    IgnoreHandler ignore;
    EdgeHandler edge;
    ColorTableHandler colors;
    ZipHandler zip;
    FlavorHandler flavor;
    ResponseHandler response;
    ParamHandler params;
};

// ---------------------------------------------------------------------------
// The main handler

RTarnXmlHandler::RTarnXmlHandler(CTarnConnection* connection, RTarnEventTarget* target)
    : itsRouter(this), itsParser(&itsRouter, kXMLParseDocStrictInit), itsTarget(target) {
    itsEvent = New<CTarnEvent>(&CTarnEvent::ITarnEvent, connection);
    itsSubs = std::make_unique<SubHandlers>(this);
    itsCurrent = this;
}

RTarnXmlHandler::~RTarnXmlHandler() {
    // The sub-handlers first: an unfinished upload is removed.
    itsSubs.reset();
    if (itsEvent != nullptr) itsEvent->Dispose();
}

void RTarnXmlHandler::SetUploadFolder(const std::string& folder) { gUploadFolder = folder; }
const std::string& RTarnXmlHandler::GetUploadFolder() { return gUploadFolder; }

void RTarnXmlHandler::Parse(const void* data, SInt32 length) {
    if (itsFailed || length <= 0) return;
    itsParser.Parse(static_cast<char*>(const_cast<void*>(data)), length);
}

// NULL stands for the main handler, so itsCurrent always points at a handler.
void RTarnXmlHandler::RestoreHandler(RXMLParser::ContentHandler* handler) {
    itsCurrent = handler != nullptr ? handler : this;
}

// The current handler is looked up afresh for each callback, so a switch made in one takes effect
// at the next. The failure test is needed here as well as in Parse, because a handler can fail
// midway through a buffer whose remaining callbacks still arrive.
void RTarnXmlHandler::Router::StartElement(const unsigned char* name, RXMLAttrList* attrs) {
    if (itsOwner->itsFailed) return;
    if (itsOwner->itsParser.GetElementDepth() == 1) itsOwner->itsInMessage = TRUE;
    itsOwner->itsCurrent->StartElement(name, attrs);
}

void RTarnXmlHandler::Router::EndElement(const unsigned char* name) {
    if (itsOwner->itsFailed) return;
    itsOwner->itsCurrent->EndElement(name);
}

void RTarnXmlHandler::Router::Characters(char* data, SInt32 length) {
    if (itsOwner->itsFailed) return;
    itsOwner->itsCurrent->Characters(data, length);
}

void RTarnXmlHandler::Router::Error(const char* message) { itsOwner->Error(message); }

void RTarnXmlHandler::StartElement(const unsigned char* name, RXMLAttrList* attrs) {
    TarnEventType type = UTarnTables::LookupEventType(name);
    if (type != kTarnEventTypeNone) {
        itsEvent->Reset();
        StartMessage(type, name, attrs);
    } else if (itsParser.GetElementDepth() == 1) {
        itsEvent->Reset();
        itsKind = kTarnContentNone;
    }
}

void RTarnXmlHandler::StartMessage(TarnEventType type, const unsigned char* name, RXMLAttrList* attrs) {
    const TarnEventInfo* row = UTarnTables::FindRow(type, name);
    if (type != kTarnEventTypeUpdate) {
        const unsigned char* id = attrs->GetAttrValue(reinterpret_cast<const unsigned char*>("\x02id"));
        UInt32 value = 0;
        // A missing or unreadable id leaves the event's id at 0. Updates skip this block and get
        // no id here.
        if (id != nullptr) UString::Scanf(id, "%lu", &value);
        itsEvent->SetEventID(value);
    }
    itsKind = kTarnContentNone;
    if (row == nullptr) {
        // Code 0 keeps the event from being delivered at the end of the message. An unknown
        // command leaves the main handler current, while the other types have their content
        // skipped by the ignoring handler.
        itsEvent->SetEventCode(0);
        if (type == kTarnEventTypeCommand) return;
        itsSubs->ignore.Begin(name);
        RestoreHandler(&itsSubs->ignore);
        return;
    }
    SInt32 count = UTarnTables::CountNames(row->attributes);
    // Attributes become parameters in the row's order, and absent ones become empty. If the second
    // of three is missing, the third is still parameter 3.
    for (SInt32 i = 1; i <= count; i++) {
        Str255 attr;
        UTarnTables::NthName(row->attributes, i, attr);
        AddAttrParam(itsEvent, attrs, attr);
    }
    itsEvent->SetEventCode(row->code);
    TarnContentKind kind = row->kind;
    // Each class reads only the kinds its elements may carry.
    Boolean honoured = type == kTarnEventTypeEdit ||
                       (type == kTarnEventTypeCommand &&
                        (kind == kTarnContentText || kind == kTarnContentStructured || kind == kTarnContentFile)) ||
                       (type == kTarnEventTypeResponse && kind == kTarnContentStructured) ||
                       (type == kTarnEventTypeUpdate && kind == kTarnContentText);
    if (!honoured) return;
    // The event code is already set, so a target that takes no files still receives the event,
    // with its attributes but without the content.
    if ((kind == kTarnContentFile || kind == kTarnContentFlavor) && !itsTarget->TakesFileContent()) {
        itsSubs->ignore.Begin(name);
        RestoreHandler(&itsSubs->ignore);
        return;
    }
    itsKind = kind;
    switch (kind) {
        case kTarnContentText:
            itsEvent->AddParam(SInt32(0));
            break;
        case kTarnContentStructured:
            if (type == kTarnEventTypeResponse) {
                itsEvent->AddParam(SInt32(0));
                RestoreHandler(&itsSubs->response);
            } else {
                itsSubs->params.SetTarnEventInfo(row);
                RestoreHandler(&itsSubs->params);
            }
            break;
        case kTarnContentEdge:
            itsSubs->edge.SetSupervisor(this);
            RestoreHandler(&itsSubs->edge);
            break;
        case kTarnContentColorTable:
            itsSubs->colors.SetSupervisor(this);
            RestoreHandler(&itsSubs->colors);
            break;
        case kTarnContentFile:
            itsSubs->zip.SetSupervisor(this);
            RestoreHandler(&itsSubs->zip);
            break;
        case kTarnContentFlavor:
            itsSubs->flavor.Begin(name);
            RestoreHandler(&itsSubs->flavor);
            break;
        default:
            break;
    }
}

void RTarnXmlHandler::Characters(char* data, SInt32 length) {
    // Only text messages collect characters here; StartMessage gave them an empty last parameter
    // to grow.
    if (itsKind == kTarnContentText && itsEvent->GetParamCount() > 0) itsEvent->AppendDataToLastParam(data, length);
}

void RTarnXmlHandler::EndElement(const unsigned char* name) {
    if (itsParser.GetElementDepth() != 0) return;
    itsInMessage = FALSE;
    itsKind = kTarnContentNone;
    // The handler and state are restored before the target is called, so the next message starts
    // at the main handler even if the call throws.
    RestoreHandler(nullptr);
    try {
        if (itsEvent->GetEventCode() != 0)
            itsTarget->DoTarnEvent(itsEvent);
        else
            gDebug->Printf("RTarnXmlHandler::EndElement - event code \"%#s\" is unknown.\r", name);
    } catch (...) {
        // The event is reused, so it is cleared on this path too; otherwise parameters of the
        // failed message would remain in it.
        itsEvent->Reset();
        throw;
    }
    itsEvent->Reset();
}

void RTarnXmlHandler::Error(const char* message) {
    // Only the first error reaches the target. The flag is set before the call, so an error raised
    // again from within it is dropped.
    if (itsFailed) return;
    itsFailed = TRUE;
    itsTarget->DoTarnError(message);
}
