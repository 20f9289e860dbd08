// The root of every framework object.
//
// An object is made in two steps: allocation (the constructor stamps the
// signature word and does nothing else) and then its initialiser, named I
// plus the class name, which first calls its base's initialiser and then
// sets its own fields. Both steps go through New<T>(), so a throwing
// initialiser never leaves a half-made object behind.
//
// An object ends only through Dispose (usually reached through
// CObject::ForgetCObject). A subclass's Dispose releases what the object
// owns and calls its base's Dispose last; the destructors do no clean-up
// and are protected, so nothing outside Dispose deletes an object.
//
//     CList* list = New<CList>(&CList::IList);
//     ...
//     CObject::ForgetCObject(&list);          // list is NULL afterwards
#pragma once

#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "XPlatform.h"

// An assertion reported at a fixed line of its file, so the reports name
// the same place whatever the layout of the code around it.
#define XAssertLine(expr, line) ((expr) ? (void)0 : XAssertionFailed(#expr, XSOURCE_FILE, (line)))

class CObject;

// Callbacks of the walks over lists of objects. `data` is the caller's,
// handed through unchanged.
typedef void (*CObjectFunc)(CObject* obj);
typedef void (*CObjectFunc1)(CObject* obj, void* data);
typedef Boolean (*CObjectTest)(CObject* obj);
typedef Boolean (*CObjectTest1)(CObject* obj, void* data);

class CObject {
public:
    // Reads this value from allocation until the destructor runs, 0 after.
    static constexpr UInt32 kSignature = 0xF1E3F5D7;

    CObject() : itsSignature(kSignature) {}
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Ends the object: runs the destructors and frees the memory.
    // Overrides release what they own, then call their base's Dispose.
    // Must cope with an object whose initialiser stopped part way.
    virtual void Dispose();

    // True when obj is not NULL and carries the signature word.
    static Boolean IsCObject(const CObject* obj);

    // The ordinary way to end an object held in a variable or field:
    // nothing when the variable is NULL; otherwise the variable is set to
    // NULL before the object's Dispose runs. A variable that holds no
    // object fails "IsCObject( obj)" and is left as it was.
    template <class T>
    static void ForgetCObject(T** variable) {
        static_assert(std::is_base_of_v<CObject, T>, "ForgetCObject takes the address of an object pointer");
        T* obj = *variable;
        if (obj == nullptr) return;
        CheckForget(obj);
        *variable = nullptr;
        obj->Dispose();
    }

protected:
    virtual ~CObject();

private:
    static void CheckForget(const CObject* obj);

    UInt32 itsSignature;
};

// Makes an object of class T and runs its initialiser with the arguments:
//
//     CArray* a = New<CArray>(&CArray::IArray, sizeof(SInt32));
//
// The initialiser is anything invocable with the new object first: usually
// a pointer to T's (or a base's) I method; a lambda picks one of several
// overloaded initialisers. Allocation failure throws -108. When the
// initialiser throws, the partly made object is disposed and the error
// passes on.
template <class T, class Init, class... Args>
T* New(Init&& initialiser, Args&&... args) {
    static_assert(std::is_base_of_v<CObject, T>, "New makes framework objects only");
    T* obj = new (std::nothrow) T;
    XThrowIfNULL(obj);
    try {
        std::invoke(std::forward<Init>(initialiser), obj, std::forward<Args>(args)...);
    } catch (...) {
        if (CObject::IsCObject(obj)) obj->Dispose();
        throw;
    }
    return obj;
}
