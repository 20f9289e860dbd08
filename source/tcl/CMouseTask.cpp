/*
 * Empty default tracking steps, letting subclasses override only those they need.
 */
#include "CMouseTask.h"

void CMouseTask::BeginTracking(LongPt*) {}

void CMouseTask::KeepTracking(LongPt*, LongPt*, LongPt*) {}

void CMouseTask::EndTracking(LongPt*, LongPt*, LongPt*) {}
