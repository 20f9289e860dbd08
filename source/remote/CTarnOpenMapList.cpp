/*
 * Tells one remote user which open maps exist and keeps that view current. WriteMapList writes the
 * full list as XML to a connection, and the DoTarnMap calls then send single updates as maps are
 * added, removed or renamed. Both paths ask IsMapAccessPermitted, which lets administrators see
 * every map and others only those whose access list admits them. A map is named by the id from
 * MakeGraphID, so one without a graph is left out of both.
 */
#include "CTarnOpenMapList.h"

#include "CStream.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTQMapDoc.h"
#include "CTarnUpdate.h"
#include "RXMLWriter.h"
#include "UString.h"

namespace {

// Quotes are straightened before encoding, so that the encoder sees the characters that will
// really be sent.
void WireDocName(RTQDoc doc, unsigned char* out) {
    doc.GetName(out);
    UString::ConvertCurlyQuotes(out);
    RXMLWriter::EncodeStringASCII(out);
}

}  // namespace

void CTarnOpenMapList::ITarnOpenMapList(const unsigned char* user) {
    ITarnListener();
    UString::CopyPString(user, itsUser);
}

void CTarnOpenMapList::GetUserName(unsigned char* user) const { UString::CopyPString(itsUser, user); }

Boolean CTarnOpenMapList::EqualUserName(const unsigned char* user) const {
    return UString::EqualsCaseInsens(itsUser, user);
}

Boolean CTarnOpenMapList::IsAdmin() const { return CStreamAccessList::IsAdministrator(itsUser); }

Boolean CTarnOpenMapList::IsAccessPermitted(CStreamAccessList* list) const {
    Boolean readWrite = FALSE;
    return list != nullptr && list->IsPermitted(itsUser, &readWrite);
}

Boolean CTarnOpenMapList::IsMapAccessPermitted(RTQDoc doc) const {
    return IsAdmin() || IsAccessPermitted(doc.GetTarnAccessList());
}

Boolean CTarnOpenMapList::MakeGraphID(RTQDoc doc, unsigned char* id) {
    // Cleared first, so a failure leaves an empty string and not old bytes. A graph numbered 31
    // gives "g1f".
    id[0] = 0;
    // A document without a graph has no id to be named by.
    UInt32 graph = doc.Exists() ? doc.AsTQDoc()->GetUniqueGraphID() : 0;
    if (graph == 0) return FALSE;
    UString::Printf(id, "g%lx", graph);
    return TRUE;
}

namespace {

struct MapListWriting {
    const CTarnOpenMapList* list;
    CTarnConnection* connection;
};

void WriteMapEntry(RTQDoc doc, void* data) {
    auto* writing = static_cast<MapListWriting*>(data);
    Str255 id, name, line;
    // Runs once per document; the void pointer brings the list and connection from WriteMapList.
    if (!writing->list->IsMapAccessPermitted(doc) || !CTarnOpenMapList::MakeGraphID(doc, id)) return;
    WireDocName(doc, name);
    UString::Printf(line, "<map name='%#s' id='%#s'/>", name, id);
    writing->connection->WriteTarn(line + 1, line[0]);
}

}  // namespace

void CTarnOpenMapList::WriteMapList(CTarnConnection* connection, Boolean emptyUser) {
    Str255 user, line;
    // emptyUser blanks the attribute only; the entries are still chosen by itsUser's rights.
    UString::CopyPString(emptyUser ? reinterpret_cast<const unsigned char*>("") : itsUser, user);
    RXMLWriter::EncodeStringASCII(user);
    UString::Printf(line, "<maplist user='%#s'>", user);
    connection->WriteTarn(line + 1, line[0]);
    MapListWriting writing{this, connection};
    RTQDoc::DoForDocuments1(WriteMapEntry, &writing);
    connection->WriteTarnC("</maplist>");
}

void CTarnOpenMapList::SendMapUpdate(TarnEventCode code, RTQDoc doc, Boolean withName) {
    Str255 id, user;
    // Checked before StartTarnUpdate, so no update is begun that cannot be sent. Parameters go out
    // as id, user, then the name if wanted.
    if (!MakeGraphID(doc, id)) return;
    UString::CopyPString(itsUser, user);
    RXMLWriter::EncodeStringASCII(user);
    CTarnUpdate* update = StartTarnUpdate(code);
    update->AddParam(id);
    update->AddParam(user);
    if (withName) {
        Str255 name;
        WireDocName(doc, name);
        update->AddParam(name);
    }
    SendTarnUpdate();
}

void CTarnOpenMapList::DoTarnMapAdd(RTQDoc doc) {
    if (IsMapAccessPermitted(doc)) SendMapUpdate(0x40000, doc, TRUE);
}

void CTarnOpenMapList::DoTarnMapRemove(RTQDoc doc) {
    // The document must still have its graph and access list when this is called, or no removal is
    // sent.
    if (IsMapAccessPermitted(doc)) SendMapUpdate(0x40001, doc, FALSE);
}

void CTarnOpenMapList::DoTarnMapRename(RTQDoc doc) {
    if (IsMapAccessPermitted(doc)) SendMapUpdate(0x40002, doc, TRUE);
}

void CTarnOpenMapList::DoTarnAccessChange(RTQDoc doc, CStreamAccessList* newList) {
    // Administrators see the map whatever the list says, so nothing changes for them.
    if (IsAdmin()) return;
    // Must run while the document still has its old list, or before and after would be equal.
    // Losing access is sent as a removal, gaining it as an addition. A null newList admits nobody.
    Boolean before = IsAccessPermitted(doc.GetTarnAccessList());
    Boolean after = IsAccessPermitted(newList);
    if (before && !after)
        SendMapUpdate(0x40001, doc, FALSE);
    else if (!before && after)
        SendMapUpdate(0x40000, doc, TRUE);
}

void CTarnOpenMapList::DoCmdList(CStream* out) {
    out->Printf("+ CTarnOpenMapList [%lx] user='%#s' %s\r\n", itsSerial, itsUser, IsAdmin() ? "[ADMIN]" : "");
    DoCmdListDependents(out, nullptr);
}
