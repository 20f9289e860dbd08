// The program's event-line dispatcher, as far as the network layer needs
// it so far: one formatted event line under a four-character kind.
//
// There is one, gInternetDispatcher, made at server-core start-up; until it
// exists (and after it is gone) every line is dropped by the callers, which
// test the global first. The map dispatcher that routes device events and
// writes the lines into the event logs derives from this and replaces
// CustomLogVPrintf.
#pragma once

#include "CCollaborator.h"

class CInternetDispatcher : public CCollaborator {
public:
    // Formats with the program's printf engine ("%#s" for length-prefixed
    // strings) and dispatches one event line of kind `kind` (a
    // length-prefixed string of four characters; NULL means "****").
    template <typename... Args>
    void CustomLogPrintf(const unsigned char* kind, const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        CustomLogVPrintf(kind, format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    virtual void CustomLogVPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) = 0;

protected:
    ~CInternetDispatcher() override = default;
};

extern CInternetDispatcher* gInternetDispatcher;
