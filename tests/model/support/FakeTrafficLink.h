// A link's traffic figures with its properties set directly, for the
// traffic tests.
#pragma once

#include <vector>

#include "RLinkTraffic.h"

namespace tqtest {

// The getters read the fields afresh at each call, so a test can change a property between two
// samples.
class FakeTrafficLink : public RLinkTraffic {
public:
    SInt16 type = 6;
    UInt32 speed = 0;
    Boolean fullDuplex = false, highSpeed = false, ignoreErrors = false, ignoreDiscards = false;
    std::vector<UInt16> passedToNetwork;

    SInt16 GetType() override { return type; }
    UInt32 GetSpeed() override { return speed; }
    Boolean IsFullDuplex() override { return fullDuplex; }
    Boolean HasHighSpeedLink() override { return highSpeed; }
    Boolean IgnoreErrors() override { return ignoreErrors; }
    Boolean IgnoreDiscards() override { return ignoreDiscards; }

protected:
    // Does not call the base, so the percentage stops here; the vector gains one entry per call,
    // in order, repeats included.
    void PassPercentBusyToNetwork(UInt16 percent) override { passedToNetwork.push_back(percent); }
};

}  // namespace tqtest
