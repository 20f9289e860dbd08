// View templates for tests: the bytes of a template laid out field by
// field (high byte first), and their installation as a resource that
// IViewRes finds.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "CArray.h"
#include "UResource.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace tqtest {

// One field: its offset, its width in bytes (1, 2 or 4) and its value.
struct TemplateField {
    SInt32 offset;
    SInt32 width;
    SInt32 value;
};

// `length` bytes of zero with the fields written over them.
// A later field over an earlier one at the same offset wins.
inline std::vector<unsigned char> MakeTemplate(SInt32 length, const std::vector<TemplateField>& fields) {
    std::vector<unsigned char> bytes(size_t(length), 0);
    for (const TemplateField& f : fields) {
        EXPECT_LE(f.offset + f.width, length) << "field at " << f.offset;
        if (f.offset + f.width > length) continue;
        unsigned char* p = bytes.data() + f.offset;
        if (f.width == 1) p[0] = UInt8(f.value);
        if (f.width == 2) PutBE16(p, UInt16(f.value));
        if (f.width == 4) PutBE32(p, UInt32(f.value));
    }
    return bytes;
}

// The bytes as the program's changeable copy of resource (type, id),
// where UResource::GetMutableResource (and so IViewRes) finds them, for
// the life of the object; the number must not be in use already.
class TemplateResource {
public:
    TemplateResource(ResType type, SInt16 id, const std::vector<unsigned char>& bytes) {
        if (!UResource::cMutableResources)
            UResource::cMutableResources = New<CArray>(&CArray::IArray, SInt32(sizeof(MutableResourceItem)));
        MutableResourceItem item;
        for (SInt32 i = 1; i <= UResource::cMutableResources->GetNumItems(); ++i) {
            UResource::cMutableResources->GetArrayItem(&item, i);
            EXPECT_FALSE(item.type == type && item.id == id) << "template " << id << " is installed already";
        }
        itsHandle = XNewHandle(bytes.data(), SInt32(bytes.size()));
        item = MutableResourceItem{itsHandle, type, id};
        UResource::cMutableResources->InsertAtEnd(&item);
    }
    ~TemplateResource() { UResource::ReleaseMutableResource(itsHandle); }
    TemplateResource(const TemplateResource&) = delete;
    TemplateResource& operator=(const TemplateResource&) = delete;
    Handle Get() const { return itsHandle; }

private:
    Handle itsHandle;
};

// Whether the handle is locked now.
inline bool IsLocked(Handle h) {
    XHandleState state = XLockHandle(h);
    XRestoreHandle(h, state);
    return (state & kHandleLockedMask) != 0;
}

}  // namespace tqtest
