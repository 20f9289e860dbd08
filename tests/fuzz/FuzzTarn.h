// For the fuzz targets of the remote-access dispatcher and the settings
// editor: the input read a byte or a run at a time (zeros past its end),
// and the replies a connection wrote, checked: only KR and KU_ elements,
// every KR with a numeric id and response, nothing left open, only ASCII
// text. Any other output is a finding. Connections log in without a
// socket.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CTQDaemonApp.h"
#include "CTQMapDoc.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "FuzzSupport.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XMemory.h"

namespace tqfuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : itsData(data), itsSize(size) {}
    bool More() const { return itsAt < itsSize; }
    uint8_t Byte() { return itsAt < itsSize ? itsData[itsAt++] : 0; }
    std::string Bytes(size_t n) {
        n = std::min(n, itsSize - itsAt);
        std::string text(reinterpret_cast<const char*>(itsData + itsAt), n);
        itsAt += n;
        return text;
    }

private:
    const uint8_t* itsData;
    size_t itsSize;
    size_t itsAt = 0;
};

// The daemon as the dispatcher sees it: the documents the target made.
class DocApp : public CTQDaemonApp {
public:
    // The test keeps the list; its documents do not join it themselves.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    // By its name in any case, or "g" and its graph id.
    CTQMapDoc* FindDocumentInstance(const unsigned char* name) override {
        for (CTQMapDoc* doc : itsDocs) {
            Str255 own, id;
            doc->GetName(own);
            UString::Printf(id, "g%lx", doc->GetUniqueGraphID());
            if (UString::EqualsCaseInsens(name, own) || UString::EqualsExactMatch(name, id)) return doc;
        }
        return nullptr;
    }
    CTQMapDoc* FindDocument1(DocTest test, void* data) override {
        for (CTQMapDoc* doc : itsDocs)
            if (test(doc, data)) return doc;
        return nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        for (CTQMapDoc* doc : itsDocs) function(doc, data);
    }
    CTQMapDoc* CreateMapDocument() override { return nullptr; }
    CTQMapDoc* OpenMapDocument(XFile*) override { return nullptr; }
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}
    std::vector<CTQMapDoc*> itsDocs;
};

// The server, its dispatcher and the daemon of the documents, with the
// administrator "ann" and one more user; the daemon is returned.
inline DocApp* StartDispatcher(CStreamServer** server, const unsigned char* user) {
    *server = New<CStreamServer>(&CStreamServer::IStreamServer);
    gTarnDispatcher = New<CTarnDispatcher>(&CTarnDispatcher::ITarnDispatcher);
    auto* app = new DocApp;
    gDaemon = app;
    CUsersAndGroupsDatabase* users = CUsersAndGroupsFactory::GetUsersAndGroups()->GetDatabase();
    users->AddUser("ann"_p, "pw"_p);
    users->AddGroup("Administrators"_p);
    users->AddUserToGroup("ann"_p, "Administrators"_p);
    users->AddUser(user, "pw"_p);
    return app;
}

// A connection that counts as connected without a socket.
class FuzzConnection : public CTarnConnection {
public:
    void MarkConnected() { itsState = kStreamConnected; }

protected:
    ~FuzzConnection() override = default;
};

// A connection of the server logged in at base level as the user.
inline FuzzConnection* NewLoggedIn(CStreamServer* server, const unsigned char* user, Boolean admin) {
    auto* c = New<FuzzConnection>(&FuzzConnection::IStreamConnection, server);
    c->MarkConnected();
    c->SetAuthLevel(kTarnAuthLevelBase);
    c->SetBaseUserName(user);
    c->SetAdminConnection(admin);
    return c;
}

class ReplyReader : public RXMLParser::ContentHandler {
public:
    explicit ReplyReader(RXMLParser** parser) : itsParser(parser) {}
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if ((*itsParser)->GetElementDepth() != 1) return;
        if (UString::EqualsExactMatch(name, "KR"_p)) {
            const unsigned char* id = attrs->GetAttrValue("id"_p);
            const unsigned char* response = attrs->GetAttrValue("response"_p);
            UInt32 value = 0, code = 0;
            if (id == nullptr || response == nullptr || UString::Scanf(id, "%lu", &value) != 1 ||
                UString::Scanf(response, "%lu", &code) != 1)
                tqfuzz::Finding("a reply without its id or response");
            itsIds.push_back(value);
        } else if (name[0] < 4 || memcmp(name + 1, "KU_", 3) != 0) {
            tqfuzz::Finding("an element that is neither a reply nor an update");
        }
    }
    void EndElement(const unsigned char*) override {}
    void Characters(char*, SInt32) override {}
    void Error(const char*) override { tqfuzz::Finding("output that does not parse"); }
    std::vector<UInt32> itsIds;

private:
    RXMLParser** itsParser;
};

// The reply ids in what the connection wrote since the last call.
inline std::vector<UInt32> TakeReplies(CTarnConnection* c) {
    CHandleStream* out = c->GetOutputStream();
    Handle h = out->GetBufferHandle();
    std::string output(*h, size_t(out->Size()));
    out->ThrowAway(out->Size());
    for (unsigned char ch : output)
        if (ch > 0x7F || (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'))
            tqfuzz::Finding("output that is not ASCII text");
    RXMLParser* parser = nullptr;
    ReplyReader reader(&parser);
    RXMLParser xml(&reader, kXMLParseDocStrictInit);
    parser = &xml;
    if (!output.empty()) xml.Parse(output.data(), SInt32(output.size()));
    if (xml.GetElementDepth() != 0) tqfuzz::Finding("a message left open");
    return reader.itsIds;
}

}  // namespace tqfuzz
