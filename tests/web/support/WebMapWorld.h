// The web test world with map models: maps whose devices and links are
// real model objects on the map fixture's fixed clock, announced through a
// real event-line dispatcher (gInternetDispatcher) to the device list of
// all open maps (gDeviceList), pages of the test's
// own in a web folder "T", and a small HTTP client of the test's own that
// fetches over loopback while it polls the server.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CStripChartWindow.h"
#include "support/MapFixture.h"
#include "support/WebWorld.h"
#include "TestSupport.h"

namespace webtest {

using tqtest::MakeP;

inline std::string Base64(const std::string& in) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        UInt32 v = UInt8(in[i]) << 16;
        if (i + 1 < in.size()) v |= UInt8(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= UInt8(in[i + 2]);
        for (size_t k = 0; k < 4; k++) out += i + k <= in.size() ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

using tqtest::Has;

// A map of the web test world with a map model of its own.
class ModelDoc : public webtest::WebDoc {
public:
    void IModelDoc(const char* name) {
        IWebDoc(name);
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
    }
    void Dispose() override {
        for (CStripChartWindow* chart : itsCharts) chart->Dispose();
        CObject::ForgetCObject(&itsInternet);
        WebDoc::Dispose();
    }
    // The map's charts, found by their titles.
    CStripChartWindow* AddChart(const char* title) {
        itsCharts.push_back(New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow));
        itsCharts.back()->SetTitle(title);
        return itsCharts.back();
    }
    CStripChartWindow* FindChartByTitle(const unsigned char* title) override {
        for (CStripChartWindow* chart : itsCharts)
            if (chart->GetTitle() == std::string(reinterpret_cast<const char*>(title + 1), title[0])) return chart;
        return nullptr;
    }
    void DoForChartWindows1(CObjectFunc1 function, void* data) override {
        for (CStripChartWindow* chart : itsCharts) function(chart, data);
    }
    std::vector<CStripChartWindow*> itsCharts;
    CInternet* GetInternet() override { return itsInternet; }
    // The map's picture as the daemon answers it; with no surface drawn
    // here, that is the error picture.
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override {
        if (UString::EqualsCaseInsens(method, "*map.png"_p)) {
            stream->WritePictureAsPng(nullptr, 0);
            return TRUE;
        }
        return WebDoc::DoHTMLMethod(stream, method);
    }
    CRouter* FindRouterInstance(const unsigned char* name) override { return itsInternet->FindRouterInstance(name); }
    CLink* FindLinkInstance(const unsigned char* name) override { return itsInternet->FindLinkInstance(name); }
    CNetwork* FindNetworkInstance(const unsigned char* name) override {
        CLink* link = FindLinkInstance(name);
        return link ? link->GetNetwork() : nullptr;
    }
    CInternet* itsInternet = nullptr;

protected:
    ~ModelDoc() override = default;
};

class WebMapTest : public tqtest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsMapDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsMapDispatcher;
        CDeviceList::MakeGlobal();
        itsWorld.emplace();
        W().Users()->AddUser("ann"_p, "pw"_p);
        W().Users()->AddUserToGroup("ann"_p, "Administrators"_p);
        W().Users()->AddUser("bob"_p, "pw"_p);
        // Credentials hold 31 bytes: the hostile user name is a shorter one.
        W().Users()->AddUser("<svg onload=window.pwned=1>"_p, "pw"_p);
    }
    void TearDown() override {
        CDeviceList::DisposeGlobal();
        itsWorld.reset();
        itsMap = nullptr;  // the documents owned the maps
        if (gInternetDispatcher == itsMapDispatcher) gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsMapDispatcher);
        MapFixture::TearDown();
    }
    WebWorld& W() { return *itsWorld; }
    static void Permit(ModelDoc* doc, const char* user) {
        doc->GetWebAccessList()->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, MakeP(user).data(), FALSE);
    }
    ModelDoc* AddMap(const char* name) {
        ModelDoc* doc = New<ModelDoc>(&ModelDoc::IModelDoc, name);
        W().itsApp.itsDocs.push_back(doc);
        itsMap = doc->itsInternet;
        itsMapDispatcher->DependUponInternet(itsMap);
        return doc;
    }
    // A page of the map's web folder "T" (made in Web Pages).
    void Page(const std::string& name, const std::string& text) {
        std::string folder = W().WebPages() + "/T";
        mkdir(W().WebPages().c_str(), 0700);
        mkdir(folder.c_str(), 0700);
        tqtest::WriteFileBytes(folder + "/" + name, text);
    }
    void Start() { W().Start({{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}}); }

    // One request over loopback; the whole reply.
    std::string Get(const std::string& path, const std::string& headers = "") {
        int fd = Send(path, headers);
        std::string reply = Collect(fd, std::chrono::seconds(20));
        close(fd);
        return reply;
    }
    // Sends one request; the client's socket, to read without blocking.
    int Send(const std::string& path, const std::string& headers = "") {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(W().itsPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(W().itsPort) + "\r\n" +
                              headers + "\r\n";
        EXPECT_EQ(write(fd, request.data(), request.size()), ssize_t(request.size()));
        fcntl(fd, F_SETFL, O_NONBLOCK);
        return fd;
    }
    // What the server sent on the socket while polled, until it closed the
    // connection or the time was up.
    std::string Collect(int fd, std::chrono::milliseconds wait) {
        std::string reply;
        auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            W().itsServer->Poll();
            char buf[4096];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n == 0) break;
            if (n > 0) reply.append(buf, size_t(n));
            if (n < 0) usleep(500);
        }
        return reply;
    }
    static std::string Body(const std::string& reply) {
        size_t at = reply.find("\r\n\r\n");
        return at == std::string::npos ? "" : reply.substr(at + 4);
    }
    static std::string Basic(const char* credentials) {
        return std::string("Authorization: Basic ") + Base64(credentials) + "\r\n";
    }

    std::optional<WebWorld> itsWorld;
    CInternetDispatcher* itsMapDispatcher = nullptr;
};

}  // namespace webtest
