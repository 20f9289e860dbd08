#include "CSNMPRouterQuery.h"

#include "CTCPStringMap.h"
#include "UString.h"
#include "XMemory.h"

void CSNMPRouterQuery::ISNMPRouterQuery() {
    itsVariables = nullptr;
    itsOutput = nullptr;
    itsFlags = 0;
}

void CSNMPRouterQuery::Dispose() {
    XForgetHandle(&itsVariables);
    XForgetHandle(&itsOutput);
    CObject::Dispose();
}

void CSNMPRouterQuery::LoadRouterQuery(Handle dataH) {
    XAssertText(dataH, "dataH");
    Handle copy = XNewHandle(dataH);
    XThrowIfNULL(copy);
    XForgetHandle(&itsVariables);
    itsVariables = copy;
}

// Thresholds are compiled with the custom queries themselves; the list is
// freed as the caller expects.
void CSNMPRouterQuery::SetRouterQueryThreshold(Handle dataH) {
    XAssertText(dataH, "dataH");
    XDisposeHandle(dataH);
}

void CSNMPRouterQuery::SetRouterQueryOutput(Handle dataH) {
    XAssertText(dataH, "dataH");
    XAssertText(itsOutput == nullptr, "itsOutput == NULL");
    itsOutput = dataH;
}

void CSNMPRouterQuery::SetRouterQueryProperties(Handle dataH) {
    XAssertText(dataH, "dataH");
    Str255 value;
    if (CTCPStringMap::FindInHandle(dataH, "pdutype"_p, value) && UString::EqualsCaseInsens(value, "get-request"_p))
        itsFlags |= kGetRequest;
    if (CTCPStringMap::FindInHandle(dataH, "nomib2"_p, value) && UString::EqualsCaseInsens(value, "true"_p))
        itsFlags |= kNoMIB2;
}
