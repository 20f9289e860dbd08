// The monitored device of a map.
//
// So far only its attribute ring is here: the keyed records (counter
// cache, ping times, probe state ...) that its probe kinds attach. The
// device owns the ring and disposes it with itself.
#pragma once

#include "CNetCollaborator.h"

class CNetAttribute;

class CRouter : public CNetCollaborator {
public:
    // Disposes the attribute ring, then ends the device.
    void Dispose() override;

    // The ring's record with the code; NULL without a ring or record.
    CNetAttribute* GetNetAttribute(UInt32 code);
    // attr must be a single record: it becomes the ring or joins it.
    void AddNetAttribute(CNetAttribute* attr);

protected:
    ~CRouter() override = default;

private:
    CNetAttribute* itsNetAttributes = nullptr;
};
