// The idle chores of the framework.
//
// CGenericChore polls the application (a CGenericApp, asserted at
// initialisation with a maximum sleep above 0) on every idle turn and then
// sets the loop's sleep to its maximum (sets it, not lowers it).
//
// CTearChore, assigned as an urgent chore when a menu is torn off, moves
// the director's window to the point where the menu was dropped and
// selects it, once the menu tracking has ended; a director without a
// window fails its assertion.
#pragma once

#include "CChore.h"
#include "XGeometry.h"

class CDirector;

class CGenericChore : public CChore {
public:
    void IGenericChore(SInt32 maxSleep);
    void Perform(SInt32* maxSleep) override;

protected:
    ~CGenericChore() override = default;

private:
    SInt32 itsMaxSleep = 1;
};

class CTearChore : public CChore {
public:
    void ITearChore(CDirector* director, Point where);
    void Perform(SInt32* maxSleep) override;

protected:
    ~CTearChore() override = default;

private:
    CDirector* itsDirector = nullptr;
    Point itsPoint = {0, 0};
};
