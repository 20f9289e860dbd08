// The custom SNMP query of a custom-snmp probe type: its variables, its
// thresholds, its display template and its properties, read from the
// probe definition's snmp-device sections. The probe type owns it.
//
// So far the query keeps the variables text, the display template and the
// two property flags; the variables become query items, and thresholds
// are compiled, when custom SNMP queries arrive with the SNMP probe.
// Every setter asserts its block; the query owns what it keeps.
#pragma once

#include "CObject.h"

class CRouter;

class CSNMPRouterQuery : public CObject {
public:
    enum : UInt32 { kGetRequest = 1, kNoMIB2 = 4 };

    void ISNMPRouterQuery();
    void Dispose() override;

    // The snmp-device-variables text; the caller keeps it.
    void LoadRouterQuery(Handle dataH);
    // The snmp-device-thresholds property list, which the query frees.
    void SetRouterQueryThreshold(Handle dataH);
    // Takes the snmp-device-display text (not a copy); once only.
    void SetRouterQueryOutput(Handle dataH);
    // "pdutype" "get-request" sets kGetRequest, "nomib2" "true" kNoMIB2
    // (values in any case); the caller keeps the list.
    void SetRouterQueryProperties(Handle dataH);
    // A query without a display template is unusable.
    Boolean CheckInvariant() const { return itsOutput != nullptr; }

    // The SNMP threshold test's questions: the level the compiled
    // thresholds give the device (2 alarm, 1 warning, 0 none) with the
    // 1-based number of the threshold that decided in *reason, and the
    // text of threshold number reason (out unchanged when there is none).
    // Until the thresholds are compiled no threshold is reached.
    virtual SInt32 CheckRouterThresholdLevel(CRouter* /*router*/, SInt16* /*reason*/) { return 0; }
    virtual void GetRouterThresholdReason(SInt16 /*reason*/, CRouter* /*router*/, unsigned char* /*out*/) {}

    UInt32 GetFlags() const { return itsFlags; }
    Handle GetVariablesText() const { return itsVariables; }
    Handle GetOutput() const { return itsOutput; }

protected:
    ~CSNMPRouterQuery() override = default;

private:
    Handle itsVariables = nullptr;
    Handle itsOutput = nullptr;
    UInt32 itsFlags = 0;
};
