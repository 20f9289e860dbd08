/*
 * Reads the name pairs of one string list into an array and translates between the two names of a
 * variable. IVariableList has to run first, since it fills the array and keeps the list's id. The
 * names are then answered from the array, while title, instructions and descriptions are fetched
 * from the resource at each call.
 */
#include "CVariableList.h"

#include <cstring>

#include "UResource.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

// Copies the length byte and the characters it counts, so the target needs room for one byte more
// than the length.
void CopyVariableName(unsigned char* to, const unsigned char* from) { memcpy(to, from, size_t(from[0]) + 1); }

}  // namespace

void CVariableList::IVariableList(SInt16 listID) {
    IArray(sizeof(VariableListEntry));
    itsListID = listID;
    const SInt16 strCount = UResource::GetIndStringCount(listID);
    XAssertText(strCount >= 2 && ((strCount - 2) % 3) == 0, "((strCount - 2) % 3) == 0");
    // With 8 strings, n = 1 reads strings 3 and 4, n = 2 reads 6 and 7, and n = 3 would need
    // string 11, so the loop ends with two variables. A list of 2 strings gives an empty array.
    for (SInt16 n = 1; 3 * n + 2 <= strCount; ++n) {
        Str255 humanStr, machineStr;
        UResource::GetIndString(humanStr, listID, SInt16(3 * n));
        UResource::GetIndString(machineStr, listID, SInt16(3 * n + 1));
        VariableListEntry entry;
        XAssertText(humanStr[0] > 0, "humanStr[0] > 0");
        XAssertText(machineStr[0] > 0, "machineStr[0] > 0");
        // The fields have 33 bytes, one of them for the length, so 32 characters still pass. The
        // checks must precede the copies, which have no limit of their own.
        XAssertText(humanStr[0] < sizeof(entry.humanString), "humanStr[0] < sizeof(entry.humanString)");
        XAssertText(machineStr[0] < sizeof(entry.machineString), "machineStr[0] < sizeof(entry.machineString)");
        CopyVariableName(entry.humanString, humanStr);
        CopyVariableName(entry.machineString, machineStr);
        InsertAtEnd(&entry);
    }
}

// ---------------------------------------------------------------------------
// Strings

void CVariableList::GetHumanString(unsigned char* human, SInt32 n) const {
    VariableListEntry entry;
    GetArrayItem(&entry, n);
    CopyVariableName(human, entry.humanString);
}

void CVariableList::GetMachineString(unsigned char* machine, SInt32 n) const {
    VariableListEntry entry;
    GetArrayItem(&entry, n);
    CopyVariableName(machine, entry.machineString);
}

void CVariableList::GetDescription(unsigned char* description, SInt32 n) const {
    // The third string of the triple: for variable 2 it is string 8.
    UResource::GetIndString(description, itsListID, SInt16(3 * n + 2));
}

void CVariableList::GetInstructions(unsigned char* instructions) const {
    UResource::GetIndString(instructions, itsListID, 2);
}

void CVariableList::GetTitle(unsigned char* title) const { UResource::GetIndString(title, itsListID, 1); }

// ---------------------------------------------------------------------------
// Lookups

Boolean CVariableList::FindOtherForm(const unsigned char* name, Boolean byHuman, unsigned char* other) const {
    for (SInt32 n = 1; n <= GetNumItems(); ++n) {
        VariableListEntry entry;
        GetArrayItem(&entry, n);
        // The names are compared whole and without brackets, and the first match ends the search.
        if (UString::EqualsCaseInsens(byHuman ? entry.humanString : entry.machineString, name)) {
            CopyVariableName(other, byHuman ? entry.machineString : entry.humanString);
            return TRUE;
        }
    }
    return FALSE;
}

Boolean CVariableList::HumanToMachineString(const unsigned char* human, unsigned char* machine) const {
    return FindOtherForm(human, TRUE, machine);
}

Boolean CVariableList::MachineToHumanString(const unsigned char* machine, unsigned char* human) const {
    return FindOtherForm(machine, FALSE, human);
}
