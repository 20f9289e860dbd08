// A preference store in memory, installed as gPrefsReader for the life of
// the object: booleans, shorts and longs by number, and blocks (their
// bytes); unset reads as 0, or no block.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "XMemory.h"
#include "XPrefsReader.h"

namespace tqtest {

class MemoryPrefs : public XPrefsReader {
public:
    MemoryPrefs() : itsPrevious(gPrefsReader) { gPrefsReader = this; }
    ~MemoryPrefs() override { gPrefsReader = itsPrevious; }
    MemoryPrefs(const MemoryPrefs&) = delete;
    MemoryPrefs& operator=(const MemoryPrefs&) = delete;

    Boolean GetPrefBoolean(SInt16 number) override { return Get(number) != 0; }
    void GetPrefString(SInt16, unsigned char* text) override { text[0] = 0; }
    SInt16 GetPrefShort(SInt16 number) override { return SInt16(Get(number)); }
    SInt32 GetPrefLong(SInt16 number) override { return Get(number); }
    void SetPrefBoolean(SInt16 number, Boolean value) override { itsValues[number] = value ? 1 : 0; }
    void SetPrefShort(SInt16 number, SInt16 value) override { itsValues[number] = value; }
    void SetPrefLong(SInt16 number, SInt32 value) override { itsValues[number] = value; }
    Handle GetPrefHandle(SInt16 number) override {
        auto it = itsBlocks.find(number);
        if (it == itsBlocks.end()) return nullptr;
        Handle h = XNewHandle(SInt32(it->second.size()));
        std::copy(it->second.begin(), it->second.end(), *h);
        return h;
    }
    void SetPrefHandle(SInt16 number, Handle block) override {
        itsBlocks[number] = std::string(*block, size_t(XGetHandleSize(block)));
    }

    std::map<SInt16, SInt32> itsValues;
    std::map<SInt16, std::string> itsBlocks;

private:
    SInt32 Get(SInt16 number) const {
        auto v = itsValues.find(number);
        return v == itsValues.end() ? 0 : v->second;
    }
    XPrefsReader* itsPrevious;
};

}  // namespace tqtest
