// Disposes of an Apple-event descriptor when the scope ends, exceptions
// included, leaving the null descriptor in its place. A descriptor that is
// already the null descriptor (type 'null') is left as it is.
#pragma once

#include "XAppleEvents.h"

class SKForgetAEDesc {
public:
    explicit SKForgetAEDesc(AEDesc* desc) : itsDesc(desc) {}
    ~SKForgetAEDesc() {
        if (itsDesc && itsDesc->descriptorType != typeNull) AEDisposeDesc(itsDesc);
    }
    SKForgetAEDesc(const SKForgetAEDesc&) = delete;
    SKForgetAEDesc& operator=(const SKForgetAEDesc&) = delete;

private:
    AEDesc* itsDesc;
};
