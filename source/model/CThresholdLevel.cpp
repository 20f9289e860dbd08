/*
 * Turns a device's measured figures into a level and a reason code. One class compares load and
 * link figures with a table of limit pairs, one hands back a result stored earlier by its setters,
 * and one walks a fixed list of device states, then a custom query, then error counts. In both
 * judging classes the first matching check decides, so the order of checks settles which reason is
 * reported. Custom query reasons are shifted by 1000 on the way out and shifted back when their
 * text is wanted.
 */
#include "CThresholdLevel.h"

#include "CNEDRouter.h"
#include "CSNMPRouter.h"
#include "CSNMPRouterQuery.h"
#include "CUPSPowerNetInfo.h"

void CThresholdLevel::GetThresholdReason(CRouter*, SInt16, unsigned char* out) { out[0] = 0; }

void CThresholdLevelNED::IThresholdLevel() {
    CThresholdLevel::IThresholdLevel();
    // Pairs 0, 4 and 6 start with equal limits, so they go straight to alarm: the alarm round
    // catches them first.
    static const SInt16 kInitial[kNumPairs][2] = {{2000, 2000}, {51, 71}, {250, 300}, {51, 71},
                                                  {1, 1},       {5, 10},  {98, 98}};
    for (int i = 0; i < kNumPairs; i++) {
        itsPairs[i][0] = kInitial[i][0];
        itsPairs[i][1] = kInitial[i][1];
    }
}

// A device of another kind (a map file may pair any kind with this
// threshold) is not judged: okay, reason untouched.
ThresholdLevel CThresholdLevelNED::TestThreshold(CRouter* device, SInt16* reason) {
    CNEDRouter* ned = dynamic_cast<CNEDRouter*>(device);
    if (!ned) return kThresholdOkay;
    CLink* worst = nullptr;
    SInt16 busy = 0;
    // If worst stays null, both link checks below are skipped.
    const UInt32 count = ned->GetMaxErrorCount(&worst, &busy);
    // The alarm round first, then the warning round.
    for (int round : {1, 0}) {
        // round doubles as the column index. With other figures quiet, interrupt 60 and busy 75
        // give alarm with reason 4: 60 misses 71 but 75 reaches it, before the warning round sees
        // interrupt.
        auto reached = [&](int pair, SInt32 value) { return value >= itsPairs[pair][round]; };
        SInt16 hit = 0;
        if (worst && reached(6, busy))
            hit = 7;
        else if (worst && count >= UInt32(UInt16(itsPairs[5][round])))
            hit = 6;
        else if (ned->GetMemLeft() <= UInt16(itsPairs[0][round]))
            hit = 1;
        else if (reached(1, ned->GetIntPct()))
            hit = 2;
        else if (reached(3, ned->GetBusyPct()))
            hit = 4;
        else if (reached(2, ned->GetSTR()))
            hit = 3;
        else if (ned->GetSwitches() >= UInt16(itsPairs[4][round]))
            hit = 5;
        if (hit != 0) {
            *reason = hit;
            return round == 1 ? kThresholdAlarm : kThresholdWarning;
        }
    }
    return kThresholdOkay;
}

void CThresholdLevelNED::SetThreshold(int pair, SInt16 warning, SInt16 alarm) {
    XAssertText(pair >= 0 && pair < kNumPairs, "pair >= 0 && pair < kNumPairs");
    itsPairs[pair][0] = warning;
    itsPairs[pair][1] = alarm;
}

void CThresholdLevelScript::IThresholdLevel() {
    CThresholdLevel::IThresholdLevel();
    itsLevel = kThresholdOkay;
    itsReason = 0;
}

ThresholdLevel CThresholdLevelScript::TestThreshold(CRouter*, SInt16* reason) {
    *reason = itsReason;
    // Testing does not clear the result; it stands until a setter changes it.
    return itsLevel;
}

void CThresholdLevelSNMP::IThresholdLevel() {
    CThresholdLevel::IThresholdLevel();
    itsWarningErrors = 2;
    itsAlarmErrors = 10;
}

// A device of another kind is not judged: okay, reason untouched.
ThresholdLevel CThresholdLevelSNMP::TestThreshold(CRouter* device, SInt16* reason) {
    CSNMPRouter* snmp = dynamic_cast<CSNMPRouter*>(device);
    if (!snmp) return kThresholdOkay;
    *reason = 0;
    // The unchecked cast relies on kKey holding only this attribute class.
    auto* ups = static_cast<CUPSPowerNetInfo*>(snmp->GetNetAttribute(CUPSPowerNetInfo::kKey));
    if (ups && ups->IsUPS() && !ups->IsOnLine()) {
        *reason = 4;
        return kThresholdAlarm;
    }
    if (snmp->IsMacOS9OpenTptSNMP()) {
        *reason = 6;
        return kThresholdAlarm;
    }
    if (snmp->AcceptedICMPReply()) {
        *reason = 2;
        return kThresholdAlarm;
    }
    if (snmp->FindDownLink()) {
        *reason = 3;
        return kThresholdAlarm;
    }
    RProbeTypeID type = snmp->GetProbeTypeID();
    if (CSNMPRouterQuery* query = type.Valid() ? type.GetSNMPRouterQuery() : nullptr) {
        SInt16 queryReason = 0;
        SInt32 level = query->CheckRouterThresholdLevel(snmp, &queryReason);
        // Level 3 with query reason 5 returns alarm and 1005; level 0 falls through to the error
        // counts.
        if (level > kThresholdOkay) {
            *reason = SInt16(queryReason + 1000);
            return level > kThresholdAlarm ? kThresholdAlarm : level;
        }
    }
    const UInt32 count = snmp->GetMaxErrorCount(nullptr, nullptr);
    // Alarm goes first because a count of 12 also passes the warning limit of 2.
    if (count >= itsAlarmErrors) {
        *reason = 1;
        return kThresholdAlarm;
    }
    if (count >= itsWarningErrors) {
        *reason = 1;
        return kThresholdWarning;
    }
    return kThresholdOkay;
}

void CThresholdLevelSNMP::GetThresholdReason(CRouter* device, SInt16 reason, unsigned char* out) {
    // Reason 1005 reaches the query as 5; exactly 1000 gets no text.
    if (reason <= 1000 || !device) return;
    RProbeTypeID type = device->GetProbeTypeID();
    if (CSNMPRouterQuery* query = type.Valid() ? type.GetSNMPRouterQuery() : nullptr)
        query->GetRouterThresholdReason(SInt16(reason - 1000), device, out);
}

UInt32 CThresholdLevelSNMP::GetInterfaceErrors(ThresholdLevel level) const {
    XAssertText(level >= kThresholdWarning && level <= kThresholdAlarm,
                "level >= kThresholdWarning && level <= kThresholdAlarm");
    return level == kThresholdWarning ? itsWarningErrors : itsAlarmErrors;
}

void CThresholdLevelSNMP::SetInterfaceErrors(ThresholdLevel level, UInt32 value) {
    XAssertText(level >= kThresholdWarning && level <= kThresholdAlarm,
                "level >= kThresholdWarning && level <= kThresholdAlarm");
    (level == kThresholdWarning ? itsWarningErrors : itsAlarmErrors) = value;
}
