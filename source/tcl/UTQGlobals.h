// The server core's poll, run once per turn of the main loop in the GUI
// application and in the daemon alike.
//
// Only the deferred disposal exists so far; the network services, the
// servers, the name resolution, the event logs and the machine statistics
// join this poll (and their start-up and shut-down join this class) as
// they are built, with the deferred disposal kept after the event logs and
// before the machine statistics.
#pragma once

class UTQGlobals {
public:
    static void PollGlobals();
};
