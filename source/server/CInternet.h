// The model of one map, as far as its node list reaches it.
//
// The map model owns the node list of its devices; the devices and the
// node list reach their map only to mark its document changed. The rest
// of the map (networks, links, polling settings, thresholds, discovery)
// joins this class with the map model itself; there is never a second
// map class.
#pragma once

#include "CNetCollaborator.h"
#include "RTQDoc.h"

class CInternet : public CNetCollaborator {
public:
    // A map held by the document doc (which may be none, as for a map on
    // the clipboard).
    void IInternet(RTQDoc doc);

    RTQDoc GetDocument() const { return itsDoc; }
    // Marks the map's document changed; nothing without a document.
    virtual void SetDirtyBit();

protected:
    ~CInternet() override = default;

private:
    RTQDoc itsDoc;
};
