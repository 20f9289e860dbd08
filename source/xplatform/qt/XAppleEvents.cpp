/*
 * Builds typed descriptors and events as plain values and reads them back through calls that
 * answer an error code. The makers fill a descriptor's bytes or items, and an event gets its class
 * and ID as attributes at birth and its parameters afterwards. Every read by pointer, whether of a
 * parameter, an attribute or a list item, ends in one helper that coerces a copy and then copies
 * bytes out, so a stored value is not changed by reading it. Integers and type codes are held in
 * the machine's own byte order, which suits events that stay inside the process.
 */
#include "XAppleEvents.h"

#include <charconv>
#include <cstring>

XAEDesc::XAEDesc() : descriptorType(typeNull) {}

// ---------------------------------------------------------------- makers

XAEDesc XAEMakeText(const std::string& text) {
    XAEDesc d;
    d.descriptorType = typeChar;
    d.data.assign(text.begin(), text.end());
    return d;
}

XAEDesc XAEMakeSInt32(SInt32 value) {
    XAEDesc d;
    d.descriptorType = typeSInt32;
    d.data.resize(sizeof value);
    memcpy(d.data.data(), &value, sizeof value);
    return d;
}

// The path has the same bytes as text but its own type, so asking for it as typeChar fails:
// coercion knows no such pair.
XAEDesc XAEMakeFilePath(const std::string& path) {
    XAEDesc d = XAEMakeText(path);
    d.descriptorType = typeFilePath;
    return d;
}

XAEDesc XAEMakeList(std::vector<XAEDesc> items) {
    XAEDesc d;
    d.descriptorType = typeAEList;
    d.items = std::move(items);
    return d;
}

namespace {

XAEDesc MakeType(OSType type) {
    XAEDesc d;
    d.descriptorType = typeType;
    d.data.resize(sizeof type);
    memcpy(d.data.data(), &type, sizeof type);
    return d;
}

// The pointer leads into the vector itself and holds only until the vector is next changed.
const XAEDesc* Find(const std::vector<std::pair<OSType, XAEDesc>>& keyed, AEKeyword keyword) {
    for (const auto& [key, value] : keyed)
        if (key == keyword) return &value;
    return nullptr;
}

// On failure no output is written. With typeWildCard the caller learns the stored type from
// typeCode.
OSErr CopyOut(const XAEDesc* found, DescType desiredType, DescType* typeCode, void* dataPtr, SInt32 maximumSize,
              SInt32* actualSize) {
    if (!found) return errAEDescNotFound;
    XAEDesc value;
    if (OSErr err = AECoerceDesc(found, desiredType, &value)) return err;
    if (typeCode) *typeCode = value.descriptorType;
    SInt32 size = SInt32(value.data.size());
    if (actualSize) *actualSize = size;
    // Five bytes of text read with a maximumSize of 3 copy three bytes, while actualSize has
    // already been set to 5. A list has no bytes of its own, so its size is 0.
    if (dataPtr && maximumSize > 0 && size > 0) memcpy(dataPtr, value.data.data(), size_t(std::min(size, maximumSize)));
    return 0;
}

}  // namespace

AppleEvent XAEMakeEvent(AEEventClass eventClass, AEEventID eventID) {
    AppleEvent e;
    e.descriptorType = typeAppleEvent;
    e.attributes.emplace_back(keyEventClassAttr, MakeType(eventClass));
    e.attributes.emplace_back(keyEventIDAttr, MakeType(eventID));
    return e;
}

void XAEPutParam(AppleEvent* event, AEKeyword keyword, XAEDesc value) {
    // A keyword already present has its value replaced in place, so that a later read does not
    // find the older one first.
    for (auto& [key, old] : event->parameters)
        if (key == keyword) {
            old = std::move(value);
            return;
        }
    event->parameters.emplace_back(keyword, std::move(value));
}

// ---------------------------------------------------------------- the Manager's calls

OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result) {
    if (toType == typeWildCard || toType == desc->descriptorType) {
        *result = *desc;
        return 0;
    }
    // The size test keeps the copy below from reading past data that is not exactly four bytes
    // long.
    if (desc->descriptorType == typeSInt32 && toType == typeChar && desc->data.size() == sizeof(SInt32)) {
        SInt32 value;
        memcpy(&value, desc->data.data(), sizeof value);
        *result = XAEMakeText(std::to_string(value));
        return 0;
    }
    if (desc->descriptorType == typeChar && toType == typeSInt32) {
        const char* first = reinterpret_cast<const char*>(desc->data.data());
        const char* last = first + desc->data.size();
        SInt32 value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        // The number must fill the whole text: "12a" stops early, "2147483648" overflows, and
        // empty text, "+5" or " 5" give no number.
        if (ec != std::errc() || end != last || first == last) return errAECoercionFail;
        *result = XAEMakeSInt32(value);
        return 0;
    }
    return errAECoercionFail;
}

OSErr AEGetParamDesc(const AppleEvent* event, AEKeyword keyword, DescType desiredType, AEDesc* result) {
    const XAEDesc* found = Find(event->parameters, keyword);
    if (!found) return errAEDescNotFound;
    return AECoerceDesc(found, desiredType, result);
}

OSErr AEGetParamPtr(const AppleEvent* event, AEKeyword keyword, DescType desiredType, DescType* typeCode,
                    void* dataPtr, SInt32 maximumSize, SInt32* actualSize) {
    return CopyOut(Find(event->parameters, keyword), desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetAttributePtr(const AppleEvent* event, AEKeyword keyword, DescType desiredType, DescType* typeCode,
                        void* dataPtr, SInt32 maximumSize, SInt32* actualSize) {
    return CopyOut(Find(event->attributes, keyword), desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEPutParamPtr(AppleEvent* event, AEKeyword keyword, DescType type, const void* dataPtr, SInt32 size) {
    XAEDesc value;
    value.descriptorType = type;
    // With a size of 0 or less dataPtr is not read, and the parameter is stored with its type and
    // no bytes.
    if (size > 0) value.data.assign(static_cast<const UInt8*>(dataPtr), static_cast<const UInt8*>(dataPtr) + size);
    XAEPutParam(event, keyword, std::move(value));
    return 0;
}

OSErr AECountItems(const AEDescList* list, SInt32* count) {
    if (list->descriptorType != typeAEList) return errAEWrongDataType;
    *count = SInt32(list->items.size());
    return 0;
}

OSErr AEGetNthPtr(const AEDescList* list, SInt32 index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* dataPtr, SInt32 maximumSize, SInt32* actualSize) {
    if (list->descriptorType != typeAEList) return errAEWrongDataType;
    // The test against 1 comes first, so a negative index never reaches the unsigned cast.
    if (index < 1 || size_t(index) > list->items.size()) return errAEIllegalIndex;
    // List items carry no keyword, so the wildcard stands in for one.
    if (keyword) *keyword = typeWildCard;
    return CopyOut(&list->items[size_t(index) - 1], desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

// Assigning an empty descriptor frees all that the old one held and leaves typeNull, so disposing
// twice does no harm.
OSErr AEDisposeDesc(AEDesc* desc) {
    *desc = XAEDesc();
    return 0;
}
