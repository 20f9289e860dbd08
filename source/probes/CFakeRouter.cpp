/*
 * Keeps the placeholder link current ahead of the status broadcasts, and gives the derived device
 * kinds shared steps for judging a reply, timing it and ending a failed poll.
 */
#include "CFakeRouter.h"

#include "CPktTimer.h"
#include "CSocket.h"
#include "RPacketHistory.h"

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
    // A result of 0 also stands for a threshold of another type or none, so it does not prove that
    // an outcome was prepared.
    return script ? script->GetThreshReason() : 0;
}

void CFakeRouter::FailDown(SInt16 reason) {
    // Stored before TimerExpired, so code run by the expiry already finds the reason.
    SetThreshReasonCode(reason);
    TimerExpired();
    GetTimer()->ResetTimer();
}

Boolean CFakeRouter::IsReplyFromPort(CSocket* sock, UInt16 port) {
    return !sock->IsUnreachable() && sock->GetType() == port;
}

void CFakeRouter::TakeRoundTrip(RPacketHistory* history, XTimeStamp sent, CSocket* sock) {
    XTimeStamp received = sock->GetTimestamp();
    UpdateRoundTripTime(&sent, &received);
    history->ClearCurrentID();
}
