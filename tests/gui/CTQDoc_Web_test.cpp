// The GUI's map document answering the web server, on the fixture map
// (version 33 of the map file samples): the method names in any case, the
// pages of the map's web folder, the picture's "context", the PNG-only
// picture forms, and the image map's raw output on every exit. The map's
// picture is the daemon's byte for byte (its own program,
// tq_daemon_map_picture, draws it), labels and all.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CRouter.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWebDispatcher.h"
#include "FakeWebStream.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/SampleMapFixture.h"

namespace {

constexpr const char* kPNGHeader = "HTTP/1.1 200 OK\r\nContent-type: image/png\r\n\r\n";
constexpr const char* kXMLDeclaration = "<?xml version='1.0' encoding='iso-8859-1' ?>";

// What one request got.
struct Reply {
    bool answered = false;
    std::string header, body, title;
    std::vector<std::string> pages;
};

Reply Ask(CTQDoc* doc, const std::string& method, const std::string& params = "", bool acceptsPNG = false) {
    auto* stream = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    stream->itsParams = params;
    stream->itsAcceptsPNG = acceptsPNG;
    stream->itsMissing.insert("nosuch.html");
    Reply reply;
    reply.answered = doc->DoHTMLMethod(stream, tqtest::MakeP(method).data());
    reply.header = stream->itsHeader;
    reply.body = stream->Body();
    reply.pages = stream->itsPages;
    Str255 title;
    stream->GetTitle(title);
    reply.title = tqtest::P(title);
    stream->Dispose();
    return reply;
}

// The width and height a PNG's header names, as 16 hexadecimal digits.
std::string PNGSize(const std::string& png) { return png.size() > 24 ? tqtest::Hex(png.substr(16, 8)) : "none"; }

// A table of the model, as the map's model writes it.
std::string Table(CInternet* internet, void (CInternet::*save)(CStream*)) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
    (internet->*save)(out);
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return bytes;
}

class MapWebMethods : public guitest::SampleMapFixture {};

// A map's picture from the GUI is the daemon's, byte for byte, under each
// name that asks for the whole map as PNG, whether its labels are hidden
// (the fixture map), shown beside icons (the same with two labels shown)
// or shown inside a rectangle and beside a wire (the device a rectangle
// sized to its label, as the sample map's devices, the network a wire):
// the GUI's windows measure text in their own fonts, the picture in the
// daemon's. The window's vertices keep their frames. The JPEG name is PNG
// only for a client that takes PNG, and JPEG for another.
TEST_F(MapWebMethods, TheMapPictureIsTheDaemonsByteForByte) {
    const std::string boxed = std::string("/usr/bin/python3 -c \"import sys, os; sys.path.insert(0, os.path.dirname('") +
                              TQ_MAP_SAMPLES + "')); import tqmapsamples as s; s.write('" + dir.Path() +
                              "', 'boxed.map', s.replace(s.replace(s.sample(33), 'RVx0', {'label_visible': 1, "
                              "'shape': -1}), 'NVx0', {'label_visible': 1, 'shape': -3}))\"";
    ASSERT_EQ(system(boxed.c_str()), 0) << boxed;
    for (const std::string& path : {mapPath, labelledPath, dir.File("boxed.map")}) {
        SCOPED_TRACE(path);
        const std::string daemonPNG = dir.File("daemon.png");
        const std::string command =
            std::string(TQ_DAEMON_MAP_PICTURE) + " '" + path + "' " + daemonPNG + " >/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        const std::string daemon = tqtest::ReadFileBytes(daemonPNG);
        ASSERT_EQ(daemon.substr(0, 8), "\x89PNG\r\n\x1a\n");

        CTQDoc* doc = OpenMap(path);
        auto frames = [doc] {
            std::vector<LongRect> out;
            for (CView* view : doc->GetView()->GetMapPane()->GetSubviews()) {
                LongRect frame;
                view->GetFrame(&frame);
                out.push_back(frame);
            }
            return out;
        };
        const std::vector<LongRect> before = frames();
        struct Case {
            const char* method;
            bool acceptsPNG;
        };
        for (const Case& c : {Case{"*map.png", false}, Case{"*MAP.PNG", false}, Case{"*Map.Pict", false},
                              Case{"*map.JPEG", true}}) {
            SCOPED_TRACE(c.method);
            const Reply reply = Ask(doc, c.method, "", c.acceptsPNG);
            EXPECT_TRUE(reply.answered);
            EXPECT_EQ(reply.header, kPNGHeader);
            EXPECT_TRUE(reply.body == daemon) << PNGSize(reply.body) << " against the daemon's " << PNGSize(daemon);
        }
        const std::vector<LongRect> after = frames();
        ASSERT_EQ(after.size(), before.size());
        for (size_t n = 0; n < after.size(); ++n)
            EXPECT_TRUE(after[n].top == before[n].top && after[n].left == before[n].left &&
                        after[n].bottom == before[n].bottom && after[n].right == before[n].right)
                << "vertex " << n;
        const Reply jpeg = Ask(doc, "*map.jpeg");
        EXPECT_TRUE(jpeg.answered);
        EXPECT_EQ(jpeg.header, "HTTP/1.1 200 OK\r\nContent-type: image/jpeg\r\n\r\n");
        EXPECT_EQ(jpeg.body.substr(0, 3), "\xFF\xD8\xFF");
    }
}

// Each of the seven names, in any mix of case, reaches its method; without
// the star a name is a page of the map's web folder, titled with the map's
// name, a missing one too (the page writer answers it, as the daemon's
// map does).
TEST_F(MapWebMethods, EachMethodNameReachesItsMethodAndOtherNamesArePages) {
    CTQDoc* doc = OpenMap(mapPath);
    CInternet* internet = doc->GetInternet();
    const std::string devices = Table(internet, &CInternet::SaveDevicesXLS);
    const std::string links = Table(internet, &CInternet::SaveLinksXLS);
    ASSERT_NE(devices, links);
    const std::string xls = "HTTP/1.1 200 OK\r\nContent-type: application/vnd.ms-excel\r\n\r\n";
    struct Case {
        const char* method;
        std::string header;
        std::string bodyStart;  // the whole body when wholeBody
        bool wholeBody;
    };
    const Case cases[] = {
        {"*map.PICT", kPNGHeader, "\x89PNG", false},
        {"*Map.Png", kPNGHeader, "\x89PNG", false},
        {"*IMAGEMAP.html", "HTTP/1.1 200 OK\r\nContent-type: text/html\r\n\r\n", "<AREA SHAPE=RECT COORDS=\"", false},
        {"*Devices.XLS", xls, devices, true},
        {"*LINKS.xls", xls, links, true},
        {"*map.Xml", "HTTP/1.1 200 OK\r\nContent-type: text/xml\r\n\r\n", std::string(kXMLDeclaration) + "<graph ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Reply reply = Ask(doc, c.method, "", true);
        EXPECT_TRUE(reply.answered);
        EXPECT_EQ(reply.header, c.header);
        if (c.wholeBody)
            EXPECT_EQ(reply.body, c.bodyStart);
        else
            EXPECT_EQ(reply.body.substr(0, c.bodyStart.size()), c.bodyStart);
        EXPECT_TRUE(reply.pages.empty());
    }

    Str255 name;
    doc->GetName(name);
    ASSERT_EQ(tqtest::P(name), "v33.map");
    for (const char* page : {"map.png", "nosuch.html"}) {
        SCOPED_TRACE(page);
        const Reply reply = Ask(doc, page);
        EXPECT_TRUE(reply.answered);
        EXPECT_EQ(reply.pages, std::vector<std::string>{page});
        EXPECT_EQ(reply.title, "v33.map");
        EXPECT_EQ(reply.header + reply.body, "");
    }
}

// "context" naming a device of this map pictures that device and its
// neighbours; a device of another map, or garbage, the whole map.
TEST_F(MapWebMethods, AContextOutsideTheMapGivesTheWholeMap) {
    CTQDoc* doc = OpenMap(mapPath);
    const std::string whole = Ask(doc, "*map.png").body;
    ASSERT_NE(PNGSize(whole), "none");

    CRouter* device = doc->GetInternet()->FindRouter1([](CObject*, void*) -> Boolean { return TRUE; }, nullptr);
    ASSERT_NE(device, nullptr);
    Str255 url;
    CWebDispatcher::ConstructDeviceURL(device, url);
    const std::string own = tqtest::P(url);
    ASSERT_FALSE(own.empty());
    const std::string context = Ask(doc, "*map.png", "context=" + own).body;
    EXPECT_NE(PNGSize(context), "none");
    EXPECT_NE(PNGSize(context), PNGSize(whole));

    // Another map with a device of its own.
    CTQDoc* other = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
    other->NewFile();
    CRouter* stranger = AddDevice(other, "10.9.0.1", 60, 60)->GetRouter();
    CWebDispatcher::ConstructDeviceURL(stranger, url);
    ASSERT_EQ(CWebDispatcher::FindDeviceInstance(url), stranger);
    for (const std::string& value : {tqtest::P(url), std::string("garbage")}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(Ask(doc, "*map.png", "context=" + value).body == whole);
    }
}

// A reply whose writing fails once raw output is on, as a row of the image
// map is written.
class FailingReply : public tqtest::FakeWebStream {
public:
    void Put(const void* data, SInt32 n) override {
        if (GetRawMode()) XThrow(-36);
        FakeWebStream::Put(data, n);
    }

protected:
    ~FailingReply() override = default;
};

// The image map turns raw output on for its rows only: it is as it was
// after the method, also when a row's writing throws.
TEST_F(MapWebMethods, TheImageMapPutsRawOutputBackWhenARowThrows) {
    CTQDoc* doc = OpenMap(mapPath);
    for (Boolean before : {FALSE, TRUE}) {
        SCOPED_TRACE(int(before));
        auto* good = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
        good->SetRawMode(before);
        EXPECT_TRUE(doc->DoHTMLMethod(good, "*imagemap.html"_p));
        EXPECT_EQ(good->GetRawMode(), before);
        EXPECT_NE(good->Body().find("<AREA SHAPE="), std::string::npos);
        good->Dispose();

        auto* failing = New<FailingReply>(&FailingReply::IFakeWebStream);
        failing->SetRawMode(before);
        EXPECT_THROW(doc->DoHTMLMethod(failing, "*imagemap.html"_p), XPlatform_Exception);
        EXPECT_EQ(failing->GetRawMode(), before);
        failing->Dispose();
    }
}

}  // namespace
