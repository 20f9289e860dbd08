// The variables that one kind of text may hold (a device's label, a
// network's label, a pager or e-mail message), read from one string list:
// string 1 the editor's title, string 2 the instructions shown while no
// variable is selected, then one triple per variable n at strings 3n,
// 3n + 1 and 3n + 2: its human name ("Smart Name"), its machine token
// ("${NICKNAME}") and its description. Item n of the array is variable n:
// its two names as length-prefixed strings of 1 to 32 characters.
//
// A text shows a variable as "<" + human name + ">" and stores it as the
// token; both lookups ignore case and take the first variable in list
// order, so a token that two variables share (${PERSISTNAME}) always shows
// as the first of them.
//
// The lists are the program's own resources: a count that is not 2 plus
// a multiple of 3 and empty or over-long names are assertions
// ("((strCount - 2) % 3) == 0", "humanStr[0] > 0", "machineStr[0] > 0",
// "humanStr[0] < sizeof(entry.humanString)",
// "machineStr[0] < sizeof(entry.machineString)"; source/gui/CVariableList).
#pragma once

#include "CArray.h"

class CVariableList : public CArray {
public:
    enum : SInt16 { kDeviceLabelList = 601, kNetworkLabelList = 602, kPagerMessageList = 603, kEmailMessageList = 604 };

    struct VariableListEntry {
        unsigned char humanString[33];
        unsigned char machineString[33];
    };

    void IVariableList(SInt16 listID);
    SInt16 GetListID() const { return itsListID; }

    // Variable n (1-based): its names and its description.
    void GetHumanString(unsigned char* human, SInt32 n) const;
    void GetMachineString(unsigned char* machine, SInt32 n) const;
    void GetDescription(unsigned char* description, SInt32 n) const;
    void GetInstructions(unsigned char* instructions) const;
    void GetTitle(unsigned char* title) const;

    // The other form of the first variable named so, ignoring case; FALSE
    // (and the output left alone) when none is.
    Boolean HumanToMachineString(const unsigned char* human, unsigned char* machine) const;
    Boolean MachineToHumanString(const unsigned char* machine, unsigned char* human) const;

protected:
    ~CVariableList() override = default;

    Boolean FindOtherForm(const unsigned char* name, Boolean byHuman, unsigned char* other) const;

    SInt16 itsListID = 0;
};
