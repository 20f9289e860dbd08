// A chore that runs a test's function: the step a test takes from inside
// the application's loop (assigned as an idle chore, it runs on every idle
// turn).
#pragma once

#include <functional>

#include "CChore.h"

class FunctionChore : public CChore {
public:
    void IFunctionChore(std::function<void()> fn) { itsFunction = std::move(fn); }
    void Perform(SInt32*) override { itsFunction(); }

protected:
    ~FunctionChore() override = default;

private:
    std::function<void()> itsFunction;
};
