// The maps one user may see, opened by KC_openmaplist and kept current for
// the connections of that user: a map opened, closed or renamed in the
// server, or a map whose remote-access list now admits or refuses the
// user, becomes KU_addmap, KU_removemap or KU_renamemap, sent only when the
// user may see the map. An administrator sees every map and its list is
// never changed by access lists. Maps are named "g%x" by their main
// graph's unique id; names go out with curly quotes straightened and
// markup escaped. Nothing is kept: every reply and update is computed
// from the open documents at that moment.
#pragma once

#include "CTarnListener.h"
#include "RTQDoc.h"

class CStreamAccessList;

class CTarnOpenMapList : public CTarnListener {
public:
    void ITarnOpenMapList(const unsigned char* user);
    void DoCmdList(CStream* out) override;

    void GetUserName(unsigned char* user) const;
    Boolean EqualUserName(const unsigned char* user) const;
    Boolean IsAdmin() const;
    // The reply body; emptyUser: "<maplist user=''>" for an old client
    // that sent no user.
    void WriteMapList(CTarnConnection* connection, Boolean emptyUser);

    void DoTarnMapAdd(RTQDoc doc);
    void DoTarnMapRemove(RTQDoc doc);
    void DoTarnMapRename(RTQDoc doc);
    // Before the document's list is replaced by newList.
    void DoTarnAccessChange(RTQDoc doc, CStreamAccessList* newList);

    Boolean IsMapAccessPermitted(RTQDoc doc) const;
    Boolean IsAccessPermitted(CStreamAccessList* list) const;
    // False when the document has no graph id.
    static Boolean MakeGraphID(RTQDoc doc, unsigned char* id);

protected:
    ~CTarnOpenMapList() override = default;

private:
    void SendMapUpdate(TarnEventCode code, RTQDoc doc, Boolean withName);

    Str255 itsUser = {0};
};
