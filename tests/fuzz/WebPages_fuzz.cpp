// libFuzzer entry point for the web page filler over hostile inputs: a
// query string, a map name, a user name and two device names taken from
// the input fill a built-in HTML page of the guest, administration or map
// folder, answered by a web connection in the process for an administrator
// of that name. The input's first byte chooses the page (one fill per
// input: filling all ~75 pages made each input 75 times as slow, and the
// fuzzer still reaches every page through that byte).
//
// The check: every "<" and double quote of an input is followed, in what
// the input becomes, by the marker "q7" (no template holds it), so a page
// that carries "<q7" or a quote and "q7" has written input as markup. A
// finding is also any sanitizer report or assertion.
//
// Input: the page's byte, then the five texts separated by zero bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CLink.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebConnection.h"
#include "CWebDispatcher.h"
#include "CWebFile.h"
#include "CWebFileDatabase.h"
#include "CWebFileList.h"
#include "CWebStream.h"
#include "FuzzSupport.h"
#include "FuzzWeb.h"
#include "FuzzUserList.h"
#include "NullMapDoc.h"
#include "OneMapApp.h"
#include "SKNodeAddr.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

namespace {

using tqfuzz::Finding;

class FuzzDevice : public CRouter {
protected:
    ~FuzzDevice() override = default;
};

class FuzzProbes : public CProbeTypeDatabase {
public:
    void GetProbeHumanName(SInt32, unsigned char* out) override { UString::CopyPString("Ping"_p, out); }
    void GetProbeName(SInt32, unsigned char* out) override { UString::CopyPString("Ping"_p, out); }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return new FuzzDevice; }

protected:
    ~FuzzProbes() override = default;
};

// One map whose name and devices the input sets.
class FuzzDoc : public tqtest::NullMapDoc {
public:
    void IFuzzDoc() {
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
        itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsWeb->EmptyContents();
    }
    void GetName(unsigned char* name) override { UString::CopyPString(itsName, name); }
    CInternet* GetInternet() override { return itsInternet; }
    CStreamAccessList* GetWebAccessList() override { return itsWeb; }
    CRouter* FindRouterInstance(const unsigned char* name) override { return itsInternet->FindRouterInstance(name); }
    CLink* FindLinkInstance(const unsigned char* name) override { return itsInternet->FindLinkInstance(name); }
    CNetwork* FindNetworkInstance(const unsigned char* name) override {
        CLink* link = FindLinkInstance(name);
        return link ? link->GetNetwork() : nullptr;
    }
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override {
        if (method[0] > 0 && method[1] == '*') return FALSE;
        stream->SetTitle(itsName);
        return stream->WriteMapResource(method);
    }
    Str255 itsName = {0};
    CInternet* itsInternet = nullptr;
    CStreamAccessList* itsWeb = nullptr;

protected:
    ~FuzzDoc() override = default;
};

using FuzzApp = tqtest::OneMapApp<FuzzDoc>;

CStreamServer* gServer = nullptr;
FuzzApp* gApp = nullptr;
CRouter* gDevices[2] = {};
CLink* gLink = nullptr;
// Every HTML page: its folder's path ("" for the map's pages) and name.
std::vector<std::pair<std::string, std::string>> gPages;

void AddDevice(const char* address, int n) {
    SKNodeAddr addr;
    SInt16 error = 0;
    Str255 text;
    UString::CtoPcopy(address, text);
    if (!addr->SpecifyAddress(text, &error)) Finding("fixture address");
    gDevices[n] = gApp->itsDoc->itsInternet->AddRouter(RProbeTypeID(3), addr, nullptr, 0);
}

void Setup() {
    tqfuzz::Setup("WebPages_fuzz", true);
    if (gServer != nullptr) return;
    tqfuzz::UseProgramResources();
    static tqfuzz::NoPrefs prefs;
    gPrefsReader = &prefs;
    gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
    gProbeTypeDatabase = new FuzzProbes;
    gServer = tqfuzz::MakeOpenServer();
    gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    gApp = new FuzzApp;
    gDaemon = gApp;
    gApp->itsDoc = New<FuzzDoc>(&FuzzDoc::IFuzzDoc);
    AddDevice("10.0.0.1", 0);
    AddDevice("10.0.0.2", 1);
    gDevices[1]->SetStatusDOWN();
    gDevices[1]->Acknowledge("seen"_p);
    gLink = gApp->itsDoc->itsInternet->CreateUnnumberedLink(gDevices[0], 3);
    for (const char* folder : {"guest", "admin", "PerMapHTML"}) {
        Str255 f;
        UString::CtoPcopy(folder, f);
        CWebFileList* list = gWebFileDatabase->FindWebFileList(f);
        if (list == nullptr) Finding("a built-in folder is missing");
        for (SInt32 n = 1; n <= list->GetFileCount(); n++) {
            Str255 name;
            list->GetNthFile(n)->GetFileName(name);
            std::string file(reinterpret_cast<const char*>(name + 1), name[0]);
            if (file.size() > 5 && file.substr(file.size() - 5) == ".html" && file != "!template.html")
                gPages.push_back({folder[0] == 'P' ? "" : std::string("/~") + folder + "/", file});
        }
    }
    if (gPages.size() < 40) Finding("the built-in pages are missing");
}

// The input's text with "q7" behind each "<" and double quote.
std::string Marked(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '<' || c == '"') out += "q7";
    }
    return out;
}

std::string Base64(const std::string& in) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        UInt32 v = UInt32(UInt8(in[i])) << 16;
        if (i + 1 < in.size()) v |= UInt32(UInt8(in[i + 1])) << 8;
        if (i + 2 < in.size()) v |= UInt8(in[i + 2]);
        for (size_t k = 0; k < 4; k++) out += i + k <= in.size() ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

Str255 gPStr;
const unsigned char* P(const std::string& s) {
    gPStr[0] = UInt8(std::min<size_t>(s.size(), 255));
    memcpy(gPStr + 1, s.data(), gPStr[0]);
    return gPStr;
}

// The path of a page of the map's folder: the device's, link's or
// network's own for their pages, else the map document's.
std::string MapPagePath(const std::string& file) {
    Str255 url, map;
    url[0] = 0;
    if (file.rfind("!device", 0) == 0) CWebDispatcher::ConstructDeviceURL(gDevices[1], url);
    if (file.rfind("!link", 0) == 0) CWebDispatcher::ConstructLinkURL(gLink, url);
    if (file.rfind("!network", 0) == 0) CWebDispatcher::ConstructNetworkURL(gLink->GetNetwork(), url);
    if (url[0] == 0) {
        CWebDispatcher::EscapeStr(gApp->itsDoc->itsName, map);
        UString::Printf(url, "/%#s/document/_/x", map);
    }
    std::string path(reinterpret_cast<const char*>(url + 1), url[0]);
    return path.substr(0, path.rfind('/') + 1) + file;
}

std::string Answer(const std::string& request) {
    auto* c = New<tqfuzz::FuzzWebConnection>(&tqfuzz::FuzzWebConnection::IStreamConnection, gServer);
    c->MarkConnected();
    for (size_t at = 0; at < request.size(); at += 4000) {
        std::string part = request.substr(at, 4000);
        c->NotifyReceivedData(part.data(), SInt16(part.size()));
    }
    Handle h = c->GetOutputStream()->GetBufferHandle();
    std::string output(*h, size_t(c->GetOutputStream()->Size()));
    c->Dispose();
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    const auto& [folder, file] = gPages[data[0] % gPages.size()];
    std::vector<std::string> texts(5);
    size_t field = 0;
    for (size_t i = 1; i < size; i++) {
        if (data[i] == 0 && field + 1 < texts.size())
            field++;
        else
            texts[field] += char(data[i]);
    }
    std::string query = Marked(texts[0]);
    // What a request line cannot carry (its blanks split it, its line ends
    // end it) stays out of the query.
    for (char& c : query)
        if (c == ' ' || c == '\r' || c == '\n' || c == '\0' || c == '#') c = '+';
    std::string map = Marked(texts[1]).substr(0, 200), user = Marked(texts[2]).substr(0, 31);
    if (map.empty()) map = "m";
    for (char& c : user)
        if (c == ':' || c == '\0') c = '_';
    if (user.empty()) user = "u";
    UString::CopyPString(P(map), gApp->itsDoc->itsName);
    gDevices[0]->SetUserDefinedName(P(Marked(texts[3]).substr(0, 200)));
    gDevices[1]->SetUserDefinedName(P(Marked(texts[4]).substr(0, 200)));

    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    Str255 name;
    UString::CopyPString(P(user), name);
    bool added = users->AddUser(name, "pw"_p) != 0;
    if (added) users->AddUserToGroup(name, "Administrators"_p);
    const std::string credentials = "Authorization: Basic " + Base64((added ? user : "admin") + ":pw") + "\r\n";
    if (!added && users->AddUser("admin"_p, "pw"_p) != 0) users->AddUserToGroup("admin"_p, "Administrators"_p);

    std::string path = folder.empty() ? MapPagePath(file) : folder + file;
    std::string output = Answer("GET " + path + "?" + query + " HTTP/1.0\r\n" + credentials + "\r\n");
    if (output.find("<q7") != std::string::npos) Finding("an input's \"<\" was written as markup");
    if (output.find("\"q7") != std::string::npos) Finding("an input's quote was written as markup");
    if (added) users->RemoveUser(name);
    return 0;
}
