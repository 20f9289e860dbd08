/*
 * Holds the starting limits of the threshold kinds and tells what level a device has reached. The
 * NED and SNMP kinds keep limits but answer kThresholdOkay with reason 0, while the script kind
 * returns the level and reason stored in it. Each IThresholdLevel here runs the base one first and
 * then fills in its own values, so it has to be called before the object is used.
 */
#include "CThresholdLevel.h"

void CThresholdLevel::GetThresholdReason(CRouter*, SInt16, unsigned char* out) { out[0] = 0; }

void CThresholdLevelNED::IThresholdLevel() {
    CThresholdLevel::IThresholdLevel();
    static const SInt16 kInitial[kNumPairs][2] = {{2000, 2000}, {51, 71}, {250, 300}, {51, 71},
                                                  {1, 1},       {5, 10},  {98, 98}};
    // Copied into the object, so changing one device's pairs leaves the shared table alone.
    for (int i = 0; i < kNumPairs; i++) {
        itsPairs[i][0] = kInitial[i][0];
        itsPairs[i][1] = kInitial[i][1];
    }
}

// The load figures come with the CAMar device kind.
ThresholdLevel CThresholdLevelNED::TestThreshold(CRouter*, SInt16* reason) {
    *reason = 0;
    return kThresholdOkay;
}

void CThresholdLevelScript::IThresholdLevel() {
    CThresholdLevel::IThresholdLevel();
    itsLevel = kThresholdOkay;
    itsReason = 0;
}

ThresholdLevel CThresholdLevelScript::TestThreshold(CRouter*, SInt16* reason) {
    *reason = itsReason;
    return itsLevel;
}

void CThresholdLevelSNMP::IThresholdLevel() {
    CThresholdLevel::IThresholdLevel();
    itsWarningErrors = 2;
    itsAlarmErrors = 10;
}

// The link error rates come with the links and the SNMP device kind.
ThresholdLevel CThresholdLevelSNMP::TestThreshold(CRouter*, SInt16* reason) {
    *reason = 0;
    return kThresholdOkay;
}

UInt32 CThresholdLevelSNMP::GetInterfaceErrors(ThresholdLevel level) const {
    // This range check lets the choice below treat whatever is not a warning as an alarm.
    XAssertText(level >= kThresholdWarning && level <= kThresholdAlarm,
                "level >= kThresholdWarning && level <= kThresholdAlarm");
    return level == kThresholdWarning ? itsWarningErrors : itsAlarmErrors;
}

void CThresholdLevelSNMP::SetInterfaceErrors(ThresholdLevel level, UInt32 value) {
    XAssertText(level >= kThresholdWarning && level <= kThresholdAlarm,
                "level >= kThresholdWarning && level <= kThresholdAlarm");
    (level == kThresholdWarning ? itsWarningErrors : itsAlarmErrors) = value;
}
