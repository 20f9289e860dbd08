// A web reply stream for tests: the header lines, the pages of the map's
// web folder and the pictures it was asked for are recorded, the body
// collects in a handle stream. Text written to the stream itself goes to
// the body while raw output is on, and is dropped otherwise. Every page
// and picture exists unless named in itsMissing; the request's parameters,
// read-write flag and PNG acceptance are set by the test.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CHandleStream.h"
#include "CWebStream.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace tqtest {

class FakeWebStream : public CWebStream {
public:
    void IFakeWebStream() {
        IStream();
        itsBody = CHandleStream::OpenOutputStream(nullptr, 1024);
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsBody);
        CWebStream::Dispose();
    }
    void WriteHTTPHeader_Okay_PNG() override { itsHeader += "HTTP/1.1 200 OK\r\nContent-type: image/png\r\n\r\n"; }
    void WriteHTTPHeader_Okay_JPEG() override { itsHeader += "HTTP/1.1 200 OK\r\nContent-type: image/jpeg\r\n\r\n"; }
    void WriteHTTPHeader_Okay_XML() override { itsHeader += "HTTP/1.1 200 OK\r\nContent-type: text/xml\r\n\r\n"; }
    void WriteHTTPHeader_Okay_HTML() override { itsHeader += "HTTP/1.1 200 OK\r\nContent-type: text/html\r\n\r\n"; }
    void WriteHTTPHeader_Okay_XLS() override {
        itsHeader += "HTTP/1.1 200 OK\r\nContent-type: application/vnd.ms-excel\r\n\r\n";
    }
    Boolean GetClientSupportsPngImageFormat() const override { return itsAcceptsPNG; }
    CStream* GetOutputStream() override { return itsBody; }
    Boolean WriteMapResource(const unsigned char* name) override {
        itsPages.push_back(P(name));
        return itsMissing.count(P(name)) == 0;
    }
    Boolean WriteImageResource(const unsigned char* name) override {
        itsImages.push_back(P(name));
        return itsMissing.count(P(name)) == 0;
    }
    Boolean GetReadWrite() override { return itsReadWrite; }
    std::string_view GetParams() override { return itsParams; }
    // The body so far (closes the body stream).
    std::string Body() {
        Handle h = itsBody->GetStreamHandle();
        return std::string(*h, size_t(XGetHandleSize(h)));
    }
    SInt32 Position() override { return 0; }
    SInt32 Size() override { return 0; }
    void MoveTo(SInt32) override {}
    void Truncate(SInt32) override {}
    void Put(const void* data, SInt32 n) override {
        if (GetRawMode()) itsBody->Put(data, n);
    }
    void PutThru(const void*, char) override {}
    void Get(void*, SInt32) override {}
    SInt32 GetThruN(void*, char, SInt32) override { return 0; }
    SInt32 GetLine(void*, SInt32) override { return 0; }

    std::string itsHeader;
    std::vector<std::string> itsPages;
    std::vector<std::string> itsImages;
    std::set<std::string> itsMissing;
    std::string itsParams;
    Boolean itsReadWrite = FALSE;
    Boolean itsAcceptsPNG = FALSE;
    CHandleStream* itsBody = nullptr;

protected:
    ~FakeWebStream() override = default;
};

}  // namespace tqtest
