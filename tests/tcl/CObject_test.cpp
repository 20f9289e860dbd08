/*
 * Checks the life of a CObject: New builds it and runs its initialiser, Dispose ends it, and a
 * signature word tells a live object from other memory. CKept lives in static storage so that its
 * memory can be read after destruction, while CFragile counts disposals in globals, which the
 * tests reset before they count.
 */
#include <cstring>

#include "CObject.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

// An object whose memory outlives it, so the signature word can be read
// after the destructor has run.
alignas(16) unsigned char gKeptStorage[64];

// The signature sits right behind the virtual table pointer. Copying the bytes avoids reading them
// through a pointer to a type that no longer lives there.
UInt32 KeptSignature() {
    UInt32 word;
    memcpy(&word, gKeptStorage + sizeof(void*), sizeof(word));
    return word;
}

// Each allocation returns the same storage, so only one CKept may exist at a time.
class CKept : public CObject {
public:
    void IKept() {}
    static void* operator new(size_t, const std::nothrow_t&) noexcept { return gKeptStorage; }
    static void operator delete(void*) noexcept {}
    static void operator delete(void*, const std::nothrow_t&) noexcept {}

protected:
    ~CKept() override = default;
};

// Records its disposal; its initialiser takes a block first and then may
// fail, as a real initialiser can.
int gFragileDisposals = 0;
CObject** gWatchedVariable = nullptr;
// Starts as a pointer that is not null, so a null seen later must have been read during Dispose.
CObject* gVariableSeenInDispose = reinterpret_cast<CObject*>(1);

class CFragile : public CObject {
public:
    void IFragile(SInt32 failWith) {
        itsBlock = XNewHandle(16);
        if (failWith != 0) XThrow(failWith);
    }
    void IFragileDefault() { IFragile(0); }
    void Dispose() override {
        ++gFragileDisposals;
        // Read before the base Dispose, which destroys the object.
        if (gWatchedVariable) gVariableSeenInDispose = *gWatchedVariable;
        XForgetHandle(&itsBlock);
        CObject::Dispose();
    }
    Handle itsBlock = nullptr;

protected:
    ~CFragile() override = default;
};

TEST(CObject, SignatureReadsWhileAliveAndZeroAfterDestructor) {
    CKept* obj = New<CKept>(&CKept::IKept);
    EXPECT_EQ(static_cast<void*>(obj), static_cast<void*>(gKeptStorage));
    EXPECT_EQ(KeptSignature(), 0xF1E3F5D7u);
    EXPECT_TRUE(CObject::IsCObject(obj));
    obj->Dispose();
    EXPECT_EQ(KeptSignature(), 0u);
    EXPECT_FALSE(CObject::IsCObject(reinterpret_cast<CObject*>(gKeptStorage)));
}

TEST(CObject, IsCObjectRefusesNullAndOtherMemory) {
    EXPECT_FALSE(CObject::IsCObject(nullptr));
    alignas(16) unsigned char junk[32] = {};
    EXPECT_FALSE(CObject::IsCObject(reinterpret_cast<CObject*>(junk)));
}

TEST(CObject, NewRunsTheInitialiserWithItsArguments) {
    gFragileDisposals = 0;
    CFragile* obj = New<CFragile>(&CFragile::IFragile, 0);
    ASSERT_NE(obj->itsBlock, nullptr);
    // A lambda chooses among initialisers.
    CFragile* other = New<CFragile>([](CFragile* f) { f->IFragileDefault(); });
    ASSERT_NE(other->itsBlock, nullptr);
    CObject::ForgetCObject(&obj);
    CObject::ForgetCObject(&other);
    EXPECT_EQ(gFragileDisposals, 2);
}

TEST(CObject, ThrowingInitialiserDisposesThePartlyMadeObject) {
    gFragileDisposals = 0;
    // The block the initialiser took is released by Dispose; the leak
    // checker of the sanitizer build would report it otherwise.
    EXPECT_XTHROW(New<CFragile>(&CFragile::IFragile, SInt32(kErrParam)), kErrParam);
    EXPECT_EQ(gFragileDisposals, 1);
}

TEST(CObject, ForgetCObjectClearsTheVariableBeforeDispose) {
    CObject* obj = New<CFragile>(&CFragile::IFragile, 0);
    // Lets Dispose look at the caller's own variable while ForgetCObject is still running.
    gWatchedVariable = &obj;
    gFragileDisposals = 0;
    CObject::ForgetCObject(&obj);
    gWatchedVariable = nullptr;
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(gVariableSeenInDispose, nullptr);
    EXPECT_EQ(gFragileDisposals, 1);

    // NULL: nothing happens.
    CObject::ForgetCObject(&obj);
    EXPECT_EQ(gFragileDisposals, 1);
}

TEST(CObject, ForgetCObjectOfSomethingElseFailsAndLeavesTheVariable) {
    alignas(16) unsigned char junk[32] = {};
    CObject* fake = reinterpret_cast<CObject*>(junk);
    EXPECT_ASSERTION(CObject::ForgetCObject(&fake), "IsCObject( obj)");
    // The check comes before the variable is cleared, so a refused pointer stays in place.
    EXPECT_EQ(static_cast<void*>(fake), static_cast<void*>(junk));
    EXPECT_NE(tqtest::RecordedBugReports().back().find("#source/tcl/CObject#19#"), std::string::npos);
}

}  // namespace
