// A supervisor that keeps every command and key sent to it, in order, for
// the tests of what a click, a choice or a key sends up the chain of
// command.
#pragma once

#include <vector>

#include "CBureaucrat.h"
#include "CWindow.h"

namespace guitest {

class CommandLog : public CBureaucrat {
public:
    void DoCommand(SInt32 command) override { commands.push_back(command); }
    // The keys that came up the chain.
    void DoKeyDown(char ch, UInt8, EventRecord*) override { keys.push_back(ch); }
    // The top of the chain: it enables the commands it is told to.
    void UpdateMenus() override {
        ++menuUpdates;
        for (SInt32 command : enabled)
            if (gBartender) gBartender->EnableCmd(command);
    }
    std::vector<SInt32> enabled;
    int menuUpdates = 0;
    std::vector<SInt32> commands;
    std::vector<char> keys;

protected:
    ~CommandLog() override = default;
};

// Made before a window and gone after it (a base listed before the
// window's): the log outlives the panes that send to it.
struct CommandLogHolder {
    CommandLog* log = New<CommandLog>(&CBureaucrat::IBureaucrat, static_cast<CBureaucrat*>(nullptr));
    ~CommandLogHolder() { CObject::ForgetCObject(&log); }
};

}  // namespace guitest
