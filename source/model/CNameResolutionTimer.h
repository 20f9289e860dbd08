// When a device's name or address is checked again, and how (the query
// hint). One per device, owned by it.
//
// A check is due once more seconds have passed since the last one than the
// larger of the last answer's TTL and the task list's minimum interval (in
// seconds, at least 120). Finding it due restarts the period.
#pragma once

#include "CObject.h"

enum NameQueryHint : SInt32 {
    kNameQueryAddress = 1,  // "address": the address is authoritative; look up the name
    kNameQueryName = 2,     // "name": the name is authoritative; look up the address
    kNameQueryNever = 3     // "never"
};

class CNameResolutionTimer : public CObject {
public:
    // TTL 0, last check 0 (due at once), hint "name".
    void INameResolutionTimer();
    // Asserts "timer".
    void CopyTimer(const CNameResolutionTimer* timer);
    Boolean IsTimeToCheck();
    void UpdateTimeToCheck();
    void CheckImmediately() { itsLastCheck = 0; }
    void SetTTL(UInt32 seconds) { itsTTL = seconds; }
    UInt32 GetTTL() const { return itsTTL; }
    UInt32 GetLastCheck() const { return itsLastCheck; }
    void SetLastCheck(UInt32 seconds) { itsLastCheck = seconds; }
    NameQueryHint GetQueryHint() const { return itsQueryHint; }
    void SetQueryHint(NameQueryHint hint) { itsQueryHint = hint; }

protected:
    ~CNameResolutionTimer() override = default;

private:
    UInt32 itsTTL = 0;
    UInt32 itsLastCheck = 0;  // XDateTime seconds
    NameQueryHint itsQueryHint = kNameQueryName;
};
