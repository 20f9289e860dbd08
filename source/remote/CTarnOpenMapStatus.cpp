/*
 * Keeps the overall status of one open map: how many of its devices are down, in alarm, in warning
 * or okay, and the worst of these as a word. ITarnOpenMapStatus ties the object to the document's
 * main graph, whose broadcasts then arrive in ProviderChanged. A status change there becomes an
 * update to the dependents, and the closing of the map becomes a last update, after which document
 * and graph are let go. The totals are not stored: GetCounts walks the devices afresh for each
 * update and for the reply body of KRWriteMapStatus.
 */
#include "CTarnOpenMapStatus.h"

#include "CGraphPane.h"
#include "CInternet.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CStream.h"
#include "CTarnDispatcher.h"
#include "CTarnUpdate.h"
#include "UString.h"
#include "UTarnEscape.h"
#include "UTarnPreferences.h"

// ---------------------------------------------------------------------------
// Life

void CTarnOpenMapStatus::ITarnOpenMapStatus(RTQDoc doc) {
    XAssertText(doc.Exists(), "doc.Exists()");
    ITarnListener();
    itsDoc = doc;
    itsGraph = doc.GetMainGraph();
    XAssertText(itsGraph, "itsGraph");
    itsGraphID = itsGraph->GetUniqueGraphID();
    DependUpon(itsGraph);
    itsLastLevel = CRouter::kLevelUnknown;
}

void CTarnOpenMapStatus::Dispose() {
    itsDoc = RTQDoc();
    itsGraph = nullptr;
    CTarnListener::Dispose();
}

// ---------------------------------------------------------------------------
// Names

void CTarnOpenMapStatus::GetMapStatusID(unsigned char* id) const {
    id[0] = 0;
    if (IsDone()) return;
    // The id is hexadecimal after an "m": graph id 42 gives "m2a". The open map list puts a "g"
    // before the same number, so the two names stay apart.
    UString::Printf(id, "m%lx", itsGraphID);
}

Boolean CTarnOpenMapStatus::EqualName(const unsigned char* name) const {
    if (IsDone()) return FALSE;
    Str255 id, docName;
    GetMapStatusID(id);
    itsDoc.GetName(docName);
    return EqualsIDOrName(name, id, docName);
}

void CTarnOpenMapStatus::GetServerName(unsigned char* out) {
    std::string escaped = UTarnEscape::Escaped(UTarnPreferences::GetServerName());
    if (escaped.size() > 255) escaped.resize(255);
    UString::CtoPcopy(escaped.c_str(), out);
}

// ---------------------------------------------------------------------------
// The summary

CTarnOpenMapStatus::Counts CTarnOpenMapStatus::GetCounts() const {
    // Without a document or its internet the result is four zeros and "okay".
    Counts counts{0, 0, 0, 0, "okay"};
    CInternet* map = itsDoc.Exists() ? itsDoc.GetInternet() : nullptr;
    if (map == nullptr) return counts;
    // By each device's level: the map's running threshold counts keep the
    // last threshold level of a device that has since gone down.
    map->DoForRouters1(
        [](CObject* object, void* data) {
            auto* c = static_cast<Counts*>(data);
            switch (static_cast<CRouter*>(object)->GetStatusLevel()) {
                case CRouter::kLevelDown:
                case CRouter::kLevelDownAcked: c->down++; break;
                case CRouter::kLevelAlarm:
                case CRouter::kLevelAlarmAcked: c->alarm++; break;
                case CRouter::kLevelWarning:
                case CRouter::kLevelWarningAcked: c->warning++; break;
                // Any level not named above lands here, kLevelUnknown too, so the four counts add
                // up to the devices visited.
                default: c->okay++; break;
            }
        },
        &counts);
    // The worst level present wins, however few devices have it: 1 down and 5 in warning give
    // "down".
    counts.status = counts.down > 0 ? "down" : counts.alarm > 0 ? "alarm" : counts.warning > 0 ? "warning" : "okay";
    return counts;
}

void CTarnOpenMapStatus::KRWriteMapStatus(CStream* stream) {
    Counts counts = GetCounts();
    Str255 id, server;
    GetMapStatusID(id);
    GetServerName(server);
    stream->Printf("<mapstatus name='%#s' status='%s' condition='%s' server='%#s'", id, counts.status,
                   "Not implemented.", server);
    // A count of zero leaves its attribute out: 1 alarm and 4 okay give only alarm='1' okay='4'.
    if (counts.down > 0) stream->Printf(" down='%ld'", counts.down);
    if (counts.alarm > 0) stream->Printf(" alarm='%ld'", counts.alarm);
    if (counts.warning > 0) stream->Printf(" warn='%ld'", counts.warning);
    if (counts.okay > 0) stream->Printf(" okay='%ld'", counts.okay);
    stream->Printf("/>");
}

// ---------------------------------------------------------------------------
// Changes of the map

void CTarnOpenMapStatus::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // MapClosing and Dispose set itsGraph to null, and the second test keeps a null provider from
    // matching it then.
    if (provider != itsGraph || itsGraph == nullptr) return;
    if (reason == kVertexStatusChanged) {
        auto* pane = dynamic_cast<CRouterPane*>(static_cast<CObject*>(info));
        if (pane == nullptr) return;
        SInt16 level = pane->GetDevice()->GetStatusLevel();
        // An okay that follows kLevelUnknown, as on the first report after opening, is not
        // announced. itsLastLevel is shared by all devices and holds the level of whichever
        // changed last.
        Boolean quiet = level == CRouter::kLevelOK && itsLastLevel == CRouter::kLevelUnknown;
        itsLastLevel = level;
        if (!quiet) SendStatusChange();
    } else if (reason == kMapClosing) {
        MapClosing();
    }
}

void CTarnOpenMapStatus::SendStatusChange() {
    Counts counts = GetCounts();
    Str255 id;
    GetMapStatusID(id);
    CTarnUpdate* update = StartTarnUpdate(KU_mapstatuschange);
    update->AddParam(id);
    update->AddParamC(counts.status);
    // Unlike the reply's attributes, the counts go by position, so zeros are added too.
    update->AddParamNumber(counts.down, TRUE);
    update->AddParamNumber(counts.alarm, TRUE);
    update->AddParamNumber(counts.warning, TRUE);
    update->AddParamNumber(counts.okay, TRUE);
    SendTarnUpdate();
}

// The update must go out before CancelAllDependents, while there are still dependents to receive
// it.
void CTarnOpenMapStatus::MapClosing() {
    Str255 id;
    GetMapStatusID(id);
    CTarnUpdate* update = StartTarnUpdate(KU_closemapstatus);
    update->AddParam(id);
    SendTarnUpdate();
    CancelAllDependents();
    // Inside the graph's broadcast: the graph lets go of this object as it
    // goes, and the dispatcher removes it at its next command.
    itsDoc = RTQDoc();
    itsGraph = nullptr;
    if (gTarnDispatcher != nullptr) gTarnDispatcher->CloseMapStatus(this);
}

void CTarnOpenMapStatus::DoCmdList(CStream* out) {
    Str255 name = {0};
    if (itsDoc.Exists()) itsDoc.GetName(name);
    out->Printf("+ CTarnOpenMapStatus %lx - mapname = \"%#s\"\r\n", itsSerial, name);
    DoCmdListDependents(out, nullptr);
}
