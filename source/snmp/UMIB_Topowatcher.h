// The system's own MIB group (1.3.6.1.4.1.7319.2.1), under which its own
// trap is sent.
//
// A static class; Initialize is called by UMIB::Initialize.
#pragma once

#include "RSNMPObjectID.h"

class UMIB_Topowatcher {
public:
    UMIB_Topowatcher() = delete;
    static void Initialize() { topowatcherGroup.SetValue("1.3.6.1.4.1.7319.2.1"); }
    static const RSNMPObjectID& GetTopowatcherGroupOID() { return topowatcherGroup; }

private:
    static inline RSNMPObjectID topowatcherGroup;
};
