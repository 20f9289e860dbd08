// Disposes an object when the scope ends (CObject::ForgetCObject), also
// when an exception leaves the scope.
//
//     SKForgetObject keeper(New<CList>(&CList::IList));
//     keeper->Add(obj);
#pragma once

#include "CObject.h"

template <class T = CObject>
class SKForgetObject {
public:
    explicit SKForgetObject(T* obj) : itsObject(obj) {
        if (!(obj != nullptr)) XAssertionFailed("obj != NULL", "source/util/SKForgetObject", 16);
    }
    ~SKForgetObject() {
        try {
            CObject::ForgetCObject(&itsObject);
        } catch (...) {
            // A destructor must not throw; the failure is already reported.
            XExceptionCaught("source/util/SKForgetObject", 26);
        }
    }
    SKForgetObject(const SKForgetObject&) = delete;
    SKForgetObject& operator=(const SKForgetObject&) = delete;

    // Disposes the object at once; nothing is left for the scope's end.
    void ForgetNow() { CObject::ForgetCObject(&itsObject); }

    T* Get() const { return itsObject; }
    T* operator->() const { return itsObject; }

private:
    T* itsObject;
};
