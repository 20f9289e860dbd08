/*
 * Interns label texts in one map and counts the values that point at each. Set finds or adds an
 * entry, copying adds a holder, and Release erases the entry when the last holder goes. The bare
 * pointers hold because unordered_map never moves its elements, even when it rehashes.
 */
#include "RLabelFormat.h"

#include <string>
#include <unordered_map>

struct RLabelFormat::Entry {
    const std::string* text = nullptr;  // the pool's key: length byte and bytes
    SInt32 holders = 0;
};

// Never freed: vertices may outlive the static objects at exit.
auto& RLabelFormat::Pool() {
    static auto* pool = new std::unordered_map<std::string, Entry>;
    return *pool;
}

RLabelFormat::RLabelFormat(const RLabelFormat& other) : itsEntry(other.itsEntry) {
    if (itsEntry) ++itsEntry->holders;
}

RLabelFormat& RLabelFormat::operator=(const RLabelFormat& other) {
    // Counted before the release, so that assigning a value to itself cannot drop the last holder
    // and erase the entry.
    if (other.itsEntry) ++other.itsEntry->holders;
    Release(itsEntry);
    itsEntry = other.itsEntry;
    return *this;
}

RLabelFormat::~RLabelFormat() { Release(itsEntry); }

void RLabelFormat::Set(const unsigned char* format) {
    Entry* entry = nullptr;
    if (format[0] != 0) {
        auto [it, added] = Pool().try_emplace(std::string(reinterpret_cast<const char*>(format), format[0] + 1));
        entry = &it->second;
        if (added) entry->text = &it->first;
        ++entry->holders;
    }
    // Released last: setting the text already held goes from one holder to two and back, and never
    // erases it.
    Release(itsEntry);
    itsEntry = entry;
}

const unsigned char* RLabelFormat::Get() const {
    static const unsigned char empty[1] = {0};
    return itsEntry ? reinterpret_cast<const unsigned char*>(itsEntry->text->data()) : empty;
}

SInt32 RLabelFormat::CountSharedTexts() { return SInt32(Pool().size()); }

void RLabelFormat::Release(Entry* entry) {
    if (entry && --entry->holders == 0) Pool().erase(*entry->text);
}
