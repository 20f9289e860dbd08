// A parameter list: name/value pairs of length-prefixed strings in one
// relocatable block, as probe parameters, script variables and several
// settings lists keep them. The block is stored as it is in map files and
// remote-access messages, and compared byte for byte to recognise a
// running test, so its layout is fixed:
//     0    16-bit signed count of the strings that follow (two per pair),
//          high byte first; always even
//     2    the pairs: name, then value, each a length byte and its bytes
// Nothing else: no padding, no terminator. 2 bytes with count 0 is the
// empty list. Names compare byte for byte; pairs are numbered from 1.
//
// The pair named "_!_" is the marker: it and everything after it are the
// temporary part a script run adds, and so is any pair before it whose
// name begins with "_!".
//
// Blocks arrive from outside (map files, remote clients): IsValidHandle
// checks one once on entry (at least 2 bytes, an even non-negative count,
// every string inside the block and nothing after the last one), and
// CheckHandle refuses one with the stream's bad-data error (2052). The
// walkers below stop at the end of a block whatever its count says.
//
// CTCPStringMap wraps a block, owns it when told to, and broadcasts its
// changes: 5 (no info) when a pair is added or the block replaced, 4 with a
// pointer to the pair's 32-bit number when a value is replaced. The static
// operations work on bare blocks and broadcast nothing. A failed resize
// throws its memory error (-108); indexes outside the list are assertion
// failures, which callers never pass.
#pragma once

#include "CCollaborator.h"

class CTCPStringMap : public CCollaborator {
public:
    enum : SInt32 { kValueChanged = 4, kListChanged = 5 };

    // With a block: uses that very block (checked as above; 2052 when it
    // fails), freeing it on disposal when owns is true. Without one: a new
    // empty list the map owns.
    void ITCPStringMap(Handle block, Boolean owns);
    void Dispose() override;

    // Replaces the value of an existing pair (as SetNthValue), else appends
    // the pair and broadcasts 5.
    void Add(const unsigned char* name, const unsigned char* value);
    // True and the value when a pair of that name exists; the output is
    // untouched otherwise.
    Boolean Find(const unsigned char* name, unsigned char* value) const;
    SInt32 GetNumItems() const;
    // n from 1 to GetNumItems().
    void NthItem(SInt32 n, unsigned char* name, unsigned char* value) const;
    void SetNthValue(SInt32 n, const unsigned char* value);
    // Takes block in place of the present one (which is freed), or a new
    // empty list when block is NULL; nothing when it is the present one.
    // block is checked as in ITCPStringMap. The ownership stays as it was.
    void ReloadData(Handle block);
    // Drops the "_!" pairs before the marker and everything from the
    // marker on.
    void RemoveTempItems();
    // Removes the first pair of that name, if any.
    void Remove(const unsigned char* name);
    Handle GetStringMapData() const { return itsData; }

    // --- bare blocks
    static Boolean IsValidHandle(Handle block);
    static Boolean IsValidData(const void* data, SInt32 size);
    static void CheckHandle(Handle block);
    // A new empty list (2 bytes, count 0).
    static Handle NewEmptyHandle();

    static Boolean FindInHandle(Handle block, const unsigned char* name, unsigned char* value);
    // Only pairs after the marker: the pair's number counted from the start
    // of the block and its value; 0 when none.
    static SInt32 FindIDInHandle(Handle block, const unsigned char* name, unsigned char* value);
    static SInt32 GetNumItemsInHandle(Handle block);
    static Boolean FindNthItemInHandle(Handle block, SInt32 n, unsigned char* name, unsigned char* value);
    static SInt32 FindIndexInHandle(Handle block, const unsigned char* name);
    static void SetNthValueInHandle(Handle block, SInt32 n, const unsigned char* value);
    // Replaces the value of an existing pair, else appends the pair.
    static void AddToHandle(Handle block, const unsigned char* name, const unsigned char* value);
    // Whether data's bytes after its count word begin with the permanent
    // part of prefix: everything before prefix's first pair whose name is
    // three bytes beginning with "_!" (the whole block without one).
    static Boolean HasPrefix(Handle data, Handle prefix);
    // A value derived from the bytes of the block's permanent pairs (the
    // temporary part and the "_!" pairs left out), for identifiers that
    // leave the process: the same list gives the same value in every run;
    // the values of secret parameters do not enter it, so the value tells
    // nothing about them. Never 0 (which callers use for "any"); NULL and
    // malformed blocks are read as far as they hold whole pairs.
    static UInt32 GetPermanentHash(Handle block);
    // A parameter whose value is a secret: its name holds "password" or
    // "secret" in any case. Debug lines show such values as asterisks.
    static Boolean IsSecretName(const unsigned char* name);
    // "Mode[fast,slow]" becomes "Mode" with the list "fast\rslow": the name
    // is cut at the first "[", the list is what lies between it and the
    // last "]" with commas turned into carriage returns. False, with the
    // name unchanged and an empty list, for a name without such brackets.
    static Boolean StripValueList(unsigned char* name, unsigned char* list);

protected:
    ~CTCPStringMap() override = default;

private:
    Handle itsData = nullptr;
    Boolean itsOwnsData = FALSE;
};
