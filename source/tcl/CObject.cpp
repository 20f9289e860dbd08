#include "CObject.h"

#include <cstring>

namespace {
// The signature word is the object's first field, right after the table of
// virtual operations. It is read as raw bytes so that a pointer to
// something that is no object can be tested without treating it as one.
constexpr size_t kSignatureOffset = sizeof(void*);
}  // namespace

CObject::~CObject() {
    // Written through a volatile access: the object's life ends here, and
    // an ordinary store to a dying object may be dropped by the compiler.
    *static_cast<volatile UInt32*>(&itsSignature) = 0;
}

void CObject::Dispose() { delete this; }

Boolean CObject::IsCObject(const CObject* obj) {
    if (obj == nullptr) return FALSE;
    UInt32 signature;
    memcpy(&signature, reinterpret_cast<const char*>(obj) + kSignatureOffset, sizeof(signature));
    return signature == kSignature;
}

void CObject::CheckForget(const CObject* obj) {
    // Reported at line 19 of this file, as it always has been.
    XAssertLine(IsCObject( obj), 19);
}
