// A change of the remote-access server's listener (on or off, TLS, port,
// access list), queued by the settings editor on gTarnServer as an urgent
// chore: the editor's reply goes out on the old listener first, and the
// server applies the change on its next poll, then stores its settings
// and writes the preferences to disk. The chore owns a copy of the list.
#pragma once

#include "CStreamServer.h"

class CStreamAccessList;

class CTarnServerSetupChore : public CStreamChore {
public:
    // The port is never 0; the list is copied.
    void ITarnServerSetupChore(Boolean active, UInt16 port, CStreamAccessList* accessList, Boolean secure);
    void Dispose() override;
    void Perform(CStreamServer* server) override;

protected:
    ~CTarnServerSetupChore() override = default;

    Boolean itsActive = FALSE;
    Boolean itsSecure = FALSE;
    UInt16 itsPort = 0;
    CStreamAccessList* itsAccessList = nullptr;
};
