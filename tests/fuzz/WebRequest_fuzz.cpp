// libFuzzer entry point for the whole path of a web request: any bytes, cut
// into pieces of any size, read by a web connection in the process (request
// line, header lines, Basic credentials, URL decoding), answered through the
// dispatcher from the web file database of a settings folder whose "Web
// Pages" holds the operator's folders beside links (symbolic and hard), a
// dot-file and a nested folder leading to files outside it. One map is open;
// its web folder, chosen by the input, may name a built-in folder.
//
// The checks, beyond "no sanitizer report and no assertion":
//   - no file outside "Web Pages" is ever served; the files hold a marker
//     no request can echo (a zero byte and more than the 31 bytes of a
//     user name);
//   - a file of the administrators' folder is served only to a connection
//     that logged in as the administrator;
//   - a reply's header ends with an empty line, holds no byte below 0x20
//     other than its line ends, nor DEL, and only the server's own header
//     lines; "Location:" holds printable ASCII only;
//   - no reply depends on a password unless the look at it was counted in
//     the record of failed log-ins: each request is answered twice, the
//     users' passwords changed in between, and the two replies (their
//     dates aside, on a clock that stands still) differ only where the
//     record saw both looks.
//
// Input: a byte choosing the map's web folder and the piece size (1 to 43),
// then the request's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CLoginFailures.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "CWebConnection.h"
#include "CWebFileDatabase.h"
#include "CWebStream.h"
#include "FuzzIconStore.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "FuzzWeb.h"
#include "NullMapDoc.h"
#include "OneMapApp.h"
#include "UString.h"
#include "XDateClock.h"

namespace {

using tqfuzz::Finding;

// Never in a request's echo: a request line holds no zero byte (and "%00"
// stays as it is), and a user name or password holds 31 bytes at most.
const std::string kOutside("\0Q9 a file outside the web pages folder\0", 41);
const std::string kAdminOnly("\0Q9 a file for the administrators only\0", 40);

// The one map: "Main", read by "bob", its pages from its web folder.
class FuzzDoc : public tqtest::NullMapDoc {
public:
    void IFuzzDoc() {
        itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsWeb->EmptyContents();
        itsWeb->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "bob"_p, FALSE);
    }
    void GetName(unsigned char* name) override { UString::CopyPString("Main"_p, name); }
    CStreamAccessList* GetWebAccessList() override { return itsWeb; }
    void GetWebFolderName(unsigned char* name) override { UString::CopyPString(itsFolder, name); }
    Boolean DoHTMLMethod(CWebStream* stream, const unsigned char* method) override {
        if (method[0] > 0 && method[1] == '*') return FALSE;
        return stream->WriteMapResource(method);
    }
    Str255 itsFolder = {0};
    CStreamAccessList* itsWeb = nullptr;

protected:
    ~FuzzDoc() override = default;
};

CStreamServer* gServer = nullptr;
tqtest::OneMapApp<FuzzDoc>* gApp = nullptr;

void Write(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
        Finding("the fixture's files");
}

// "Web Pages" and what lies around it.
void MakeWebPages(const std::string& settings) {
    const std::string pages = settings + "/Web Pages";
    for (const char* folder : {"", "/~GuestHTML", "/~GuestHTML/nested", "/~GuestImages", "/~AdminHTML", "/PerMapHTML",
                               "/Ops", "/admin"})
        mkdir((pages + folder).c_str(), 0700);
    Write(pages + "/MIMETYPES", "bin application/octet-stream\ntxt text/plain\n");
    Write(pages + "/~GuestHTML/page.html", "#title \"Page\"\n<P>${remoteaddress} ${username} ${webpageurl}</P>\n");
    Write(pages + "/~GuestHTML/notes.txt", "notes ${serverurl}\n");
    Write(pages + "/~GuestImages/dot.gif", "GIF89a");
    Write(pages + "/~AdminHTML/secret.bin", kAdminOnly);
    Write(pages + "/Ops/map.html", "#title \"Ops\"\n<P>ops</P>\n");
    Write(pages + "/Ops/data.bin", std::string(20000, 'o'));
    Write(pages + "/admin/map.html", "the operator's folder named admin\n");
    Write(pages + "/top.txt", "top level\n");
    // Outside, small and large (the large one would be streamed from disk).
    const std::string small = settings + "/outside.bin", large = settings + "/outside-large.bin";
    Write(small, kOutside);
    std::string big;
    while (big.size() < 20000) big += kOutside;
    Write(large, big);
    const char* hard[] = {"/~GuestHTML/hard.bin", "/~GuestImages/hard.gif", "/Ops/hard.bin", "/PerMapHTML/hard.bin",
                          "/hard.bin", "/~AdminHTML/hard.bin"};
    for (const char* name : hard)
        if (link(small.c_str(), (pages + name).c_str()) != 0) Finding("the fixture's hard links");
    if (link(large.c_str(), (pages + "/~GuestHTML/large.bin").c_str()) != 0) Finding("the fixture's hard links");
    if (symlink(small.c_str(), (pages + "/~GuestHTML/sym.bin").c_str()) != 0 ||
        symlink((settings).c_str(), (pages + "/Linked").c_str()) != 0)
        Finding("the fixture's links");
    Write(pages + "/~GuestHTML/.dot.bin", kOutside);
    Write(pages + "/~GuestHTML/nested/deep.bin", kOutside);
}

void Setup() {
    tqfuzz::Setup("WebRequest_fuzz", true);
    if (gServer != nullptr) return;
    // Pages show the date and time: one fixed second, so that the two
    // answers to a request differ only by what the request did.
    XSetDateClock([] { return UInt32(1700000000); });
    tqfuzz::UseProgramResources();
    std::string icons = tqfuzz::SetUpIconStore();
    MakeWebPages(icons.substr(0, icons.rfind('/')));
    static tqfuzz::NoPrefs prefs;
    gPrefsReader = &prefs;
    gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
    gServer = tqfuzz::MakeOpenServer();
    gWebFileDatabase = New<CWebFileDatabase>(&CWebFileDatabase::IWebFileDatabase);
    if (!gWebFileDatabase->HasWebFolder("Ops"_p) || gWebFileDatabase->FindWebFile("admin"_p, "secret.bin"_p) == nullptr)
        Finding("the fixture's web pages were not loaded");
    gApp = new tqtest::OneMapApp<FuzzDoc>;
    gDaemon = gApp;
    gApp->itsDoc = New<FuzzDoc>(&FuzzDoc::IFuzzDoc);
    UString::CopyPString("Main"_p, gApp->itsName);
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
    users->AddUser("bob"_p, "pw"_p);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

void CheckHeader(const std::string& output) {
    if (output.empty()) return;
    size_t end = output.find("\r\n\r\n");
    if (end == std::string::npos) Finding("a reply without the header's end");
    if (!StartsWith(output, "HTTP/1.1 ")) Finding("a reply without a status line");
    const std::string header = output.substr(0, end + 2);
    for (size_t i = 0; i < header.size(); i++) {
        unsigned char c = static_cast<unsigned char>(header[i]);
        if (c == '\r' && i + 1 < header.size() && header[i + 1] == '\n') continue;
        if (c == '\n' && i > 0 && header[i - 1] == '\r') continue;
        if (c < 0x20 || c == 0x7F) Finding("a control byte in a reply's header");
    }
    static const char* const kLines[] = {"Date: ",          "Server: ",  "Connection: ",   "Location: ",
                                         "Last-Modified: ", "Expires: ", "Content-type: ", "WWW-Authenticate: "};
    for (size_t at = header.find("\r\n") + 2; at < header.size();) {
        size_t next = header.find("\r\n", at);
        std::string line = header.substr(at, next - at);
        bool known = false;
        for (const char* name : kLines) known = known || StartsWith(line, name);
        if (!known) Finding("a header line the server does not write");
        if (StartsWith(line, "Location: "))
            for (unsigned char c : line)
                if (c < 0x20 || c > 0x7E) Finding("a byte of \"Location:\" outside printable ASCII");
        at = next + 2;
    }
}

// The reply without the lines that carry the time it was written.
std::string Undated(const std::string& output) {
    size_t end = output.find("\r\n\r\n");
    if (end == std::string::npos) return output;
    std::string kept;
    for (size_t at = 0; at < end + 2;) {
        size_t next = output.find("\r\n", at) + 2;
        std::string line = output.substr(at, next - at);
        if (!StartsWith(line, "Date: ") && !StartsWith(line, "Last-Modified: ") && !StartsWith(line, "Expires: "))
            kept += line;
        at = next;
    }
    return kept + output.substr(end + 2);
}

// The users' passwords: "pw", or another.
void SetPasswords(const unsigned char* password) {
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    for (const unsigned char* name : {"ann"_p, "bob"_p})
        if (!users->ChangeUser(users->FindUserID(name), name, password)) Finding("the fixture's users");
}

struct Answered {
    std::string output;
    bool admin = false;
    // The record of failed log-ins saw a look at the credentials.
    bool counted = false;
};

// The request fed in pieces to a new connection, with a fresh record of
// failed log-ins that holds one failure of the client's address (a look
// moves it either way, and it leaves the address free of any wait).
Answered Answer(const std::string& request, size_t piece) {
    CLoginFailures::DisposeGlobal();
    CLoginFailures::MakeGlobal();
    auto* c = New<tqfuzz::FuzzWebConnection>(&tqfuzz::FuzzWebConnection::IStreamConnection, gServer);
    const UInt32 address = c->GetRemoteAddress();
    gLoginFailures->NoteFailure(address, "x"_p, "http"_p);
    c->MarkConnected();
    for (size_t at = 0; at < request.size() && c->GetStreamState() == kStreamConnected; at += piece) {
        std::string part = request.substr(at, piece);
        c->NotifyReceivedData(part.data(), SInt16(part.size()));
    }
    // A file streamed from disk comes after the header, piece by piece.
    for (int i = 0; i < 8; i++) c->NotifyNeedMoreData();
    Answered a;
    Handle h = c->GetOutputStream()->GetBufferHandle();
    a.output.assign(*h, size_t(c->GetOutputStream()->Size()));
    Str255 user;
    c->GetUserName(user);
    // The server's own rule for a user's name: any case names "ann".
    const CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    a.admin = users->FindUserID(user) == users->FindUserID("ann"_p) &&
              c->GetAuthLevel() == CWebConnection::kAuthUserReadWrite;
    c->Dispose();
    a.counted = gLoginFailures->GetFailures(address) != 1 || gLoginFailures->IsTrusted(address, user);
    CLoginFailures::DisposeGlobal();
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    static const unsigned char* const kFolders[] = {"Ops"_p, "admin"_p, "GUEST"_p, "Image"_p, "(admin)"_p, ""_p};
    UString::CopyPString(kFolders[data[0] % 6], gApp->itsDoc->itsFolder);
    const size_t piece = data[0] / 6 + 1;
    std::string request(reinterpret_cast<const char*>(data + 1), size - 1);

    SetPasswords("pw"_p);
    const Answered first = Answer(request, piece);
    SetPasswords("pv"_p);
    const Answered second = Answer(request, piece);
    SetPasswords("pw"_p);

    for (const Answered* a : {&first, &second}) {
        if (Has(a->output, kOutside)) Finding("a file outside \"Web Pages\" was served");
        if (Has(a->output, kAdminOnly) && !a->admin) Finding("an administrators' file was served to another");
        CheckHeader(a->output);
    }
    if ((!first.counted || !second.counted) && Undated(first.output) != Undated(second.output))
        Finding("a reply depends on a password whose look was not counted");
    return 0;
}
