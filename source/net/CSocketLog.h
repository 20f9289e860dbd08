// Where sockets write their start-up errors.
//
// CSocketLog is the abstract line sink a socket or envelope holds (it does
// not own it). CSocketLogDispatcher, the one the shared sockets get, turns
// each line into an event line of kind "dbug" through gInternetDispatcher
// (by way of UServerLog); while there is no dispatcher the line is dropped. Lines are formatted
// with the program's printf engine ("%#s" for length-prefixed strings).
#pragma once

#include "CObject.h"

class CSocketLog : public CObject {
public:
    template <typename... Args>
    void Printf(const char* format, const Args&... args) {
        const UPrintf::PrintArg list[] = {UPrintf::PrintArg(args)..., UPrintf::PrintArg()};
        VPrintf(format, UPrintf::ArgList{list, sizeof...(Args)});
    }
    virtual void VPrintf(const char* format, const UPrintf::ArgList& args) = 0;

protected:
    ~CSocketLog() override = default;
};

class CSocketLogDispatcher : public CSocketLog {
public:
    void ISocketLogDispatcher() {}
    void VPrintf(const char* format, const UPrintf::ArgList& args) override;

protected:
    ~CSocketLogDispatcher() override = default;
};
