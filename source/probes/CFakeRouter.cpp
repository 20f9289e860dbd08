#include "CFakeRouter.h"

#include "CPktTimer.h"

void CFakeRouter::InformStatusDown() {
    UpdateFakeLink();
    CRouter::InformStatusDown();
}

void CFakeRouter::InformUpdate() {
    UpdateFakeLink();
    CRouter::InformUpdate();
}

void CFakeRouter::InformUpdateDown() {
    UpdateFakeLink();
    CRouter::InformUpdateDown();
}

void CFakeRouter::PrepareTCPThreshold(ThresholdLevel level, SInt16 reason) {
    if (CThresholdLevelScript* script = dynamic_cast<CThresholdLevelScript*>(GetThresh())) {
        script->SetThreshLevel(level);
        script->SetThreshReason(reason);
    }
}

SInt16 CFakeRouter::GetPreparedTCPThreshReason() {
    CThresholdLevelScript* script = dynamic_cast<CThresholdLevelScript*>(GetThresh());
    return script ? script->GetThreshReason() : 0;
}

void CFakeRouter::FailDown(SInt16 reason) {
    SetThreshReasonCode(reason);
    TimerExpired();
    GetTimer()->ResetTimer();
}
