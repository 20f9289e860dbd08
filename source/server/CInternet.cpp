#include "CInternet.h"

void CInternet::IInternet(RTQDoc doc) {
    INetCollaborator();
    itsDoc = doc;
}

void CInternet::SetDirtyBit() {
    if (itsDoc.Exists()) itsDoc.SetDirtyBit();
}
