#include "XMemory.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SKHandleLock.h"
#include "TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string Contents(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

Handle NewText(const std::string& text) {
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    if (!h) ADD_FAILURE() << "XNewHandle failed";
    return h;
}

// The file field of the last recorded assertion report.
std::string LastAssertedFile() {
    const std::string& r = tqtest::RecordedBugReports().back();
    size_t pos = 0;
    for (int field = 0; field < 4; ++field) pos = r.find('#', pos) + 1;
    return r.substr(pos, r.find('#', pos) - pos);
}

// ---------------------------------------------------------------------------
// Handles against a model

TEST(XMemoryModel, HandlesBehaveLikeByteVectors) {
    std::mt19937 rng(1103);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int kHandles = 6;
    Handle h[kHandles];
    std::vector<char> model[kHandles];
    for (Handle& each : h) {
        each = XNewHandle(0);
        ASSERT_TRUE(each);
    }
    for (int step = 0; step < 6000; ++step) {
        int i = pick(kHandles);
        int j = (i + 1 + pick(kHandles - 1)) % kHandles;  // never i
        std::vector<char> data(size_t(pick(48)));
        for (char& c : data) c = char(rng());
        SInt32 n = SInt32(data.size());
        Handle before = h[i];
        bool replaced = false;
        std::vector<char>& m = model[i];
        switch (pick(11)) {
            case 0:  // a fresh handle from bytes
                XDisposeHandle(h[i]);
                h[i] = XNewHandle(data.data(), n);
                ASSERT_TRUE(h[i]);
                m = data;
                replaced = true;
                break;
            case 1: {  // resize; the bytes gained are undefined, so fill them
                SInt32 old = SInt32(m.size());
                ASSERT_EQ(XResizeHandle(h[i], n), 0);
                if (n > old) XMemSet(*h[i] + old, n - old, 0xA5);
                m.resize(size_t(n), char(0xA5));
                break;
            }
            case 2:
                ASSERT_EQ(XAppendHandle(h[i], data.data(), n), 0);
                m.insert(m.end(), data.begin(), data.end());
                break;
            case 3:
                ASSERT_EQ(XAppendHandle(h[i], h[j]), 0);
                m.insert(m.end(), model[j].begin(), model[j].end());
                break;
            case 4:
                ASSERT_EQ(XPrependHandle(h[i], data.data(), n), 0);
                m.insert(m.begin(), data.begin(), data.end());
                break;
            case 5:
                ASSERT_EQ(XPrependHandle(h[i], h[j]), 0);
                m.insert(m.begin(), model[j].begin(), model[j].end());
                break;
            case 6:
                ASSERT_EQ(XSetHandleContents(h[i], data.data(), n), 0);
                m = data;
                break;
            case 7:
                ASSERT_EQ(XCopyHandle(h[j], h[i]), 0);
                m = model[j];
                break;
            case 8:  // a copy made by the handle-copying constructor
                XDisposeHandle(h[i]);
                h[i] = XNewHandle(h[j]);
                ASSERT_TRUE(h[i]);
                m = model[j];
                replaced = true;
                break;
            case 9: {  // read back with a count that may exceed the size
                std::vector<char> out(size_t(n) + 1, '\x7F');
                SInt32 got = XGetHandleContents(h[i], out.data(), n);
                SInt32 expect = std::min(n, SInt32(m.size()));
                ASSERT_EQ(got, expect);
                ASSERT_TRUE(std::equal(m.begin(), m.begin() + expect, out.begin()));
                ASSERT_EQ(out[size_t(expect)], '\x7F');  // nothing beyond
                break;
            }
            case 10:  // one byte changed, so equal sizes with unequal bytes occur
                if (!m.empty()) {
                    size_t at = size_t(pick(int(m.size())));
                    (*h[i])[at] = char((*h[i])[at] + 1);
                    m[at] = char(m[at] + 1);
                }
                break;
        }
        // Resizing moves the bytes, never the handle.
        if (!replaced) {
            ASSERT_EQ(h[i], before) << "step " << step;
        }
        ASSERT_EQ(XGetHandleSize(h[i]), SInt32(m.size())) << "step " << step;
        ASSERT_TRUE(std::equal(m.begin(), m.end(), *h[i])) << "step " << step;
        ASSERT_EQ(bool(XEqualHandle(h[i], h[j])), model[i] == model[j]) << "step " << step;
    }
    for (int i = 0; i < kHandles; ++i) {
        EXPECT_EQ(std::string(*h[i], size_t(XGetHandleSize(h[i]))), std::string(model[i].begin(), model[i].end()));
        EXPECT_TRUE(XDisposeHandle(h[i]));
    }
}

// ---------------------------------------------------------------------------
// Master-pointer slots against a model
//
// The slot list is process-wide and other code may have used it, so the
// test first takes slots until 256 come out one after another: that is a
// block nobody had used, which is then full with our slots and the last of
// the chain. Every block before it is full and at least 70 percent in use,
// and stays so because the test frees none of its slots there, so from then
// on only that block and the ones after it decide where a slot comes from.

char gLive;  // what the test stores in a slot it holds (0 marks a free slot)

struct SlotModel {
    struct Block {
        char** base;
        int handedOut = 0;
        int inUse = 0;
        bool used[256] = {};
    };
    std::vector<Block> blocks;

    // The slot the next request must get; a block index one past the end
    // means a new block.
    std::pair<size_t, int> Next() const {
        for (size_t b = 0; b < blocks.size(); ++b) {
            const Block& k = blocks[b];
            if (k.handedOut < 256) return {b, k.handedOut};
            if (k.inUse * 10 < 256 * 7)  // below 179.2
                for (int i = 0; i < 256; ++i)
                    if (!k.used[i]) return {b, i};
        }
        return {blocks.size(), 0};
    }
    void Take(size_t b, int i) {
        Block& k = blocks[b];
        if (i == k.handedOut) ++k.handedOut;
        ++k.inUse;
        k.used[i] = true;
    }
    void Give(size_t b, int i) {
        Block& k = blocks[b];
        --k.inUse;
        if (i == 255) --k.handedOut;
        k.used[i] = false;
    }
    // Which block and slot an address is, or {size, -1}.
    std::pair<size_t, int> Find(char** s) const {
        for (size_t b = 0; b < blocks.size(); ++b)
            if (s >= blocks[b].base && s < blocks[b].base + 256) return {b, int(s - blocks[b].base)};
        return {blocks.size(), -1};
    }
};

class MasterPtrTest : public testing::Test {
protected:
    void SetUp() override {
        char** prev = nullptr;
        int run = 0;
        for (int k = 0; k < 4'000'000 && run < 256; ++k) {
            char** s = Take();
            ASSERT_TRUE(s);
            run = (prev && s == prev + 1) ? run + 1 : 1;
            prev = s;
        }
        ASSERT_EQ(run, 256) << "no untouched block found";
        SlotModel::Block b;
        b.base = prev - 255;
        b.handedOut = b.inUse = 256;
        std::fill(std::begin(b.used), std::end(b.used), true);
        model.blocks.push_back(b);
    }
    void TearDown() override {
        for (char** s : held) EXPECT_TRUE(DeleteMasterPtr(s));
    }
    char** Take() {
        char** s = NewMasterPtr();
        if (s) {
            *s = &gLive;
            held.push_back(s);
        }
        return s;
    }
    // Takes a slot and checks it is the one the model predicts.
    char** TakeAsModel() {
        auto [b, i] = model.Next();
        char** s = Take();
        if (!s) {
            ADD_FAILURE() << "NewMasterPtr failed";
            return nullptr;
        }
        if (b == model.blocks.size()) {
            EXPECT_EQ(model.Find(s).second, -1) << "expected a new block";
            SlotModel::Block k;
            k.base = s;
            model.blocks.push_back(k);
        } else {
            EXPECT_EQ(s, model.blocks[b].base + i) << "block " << b << " slot " << i;
        }
        model.Take(b, i);
        return s;
    }
    void Give(char** s) {
        auto [b, i] = model.Find(s);
        ASSERT_GE(i, 0);
        EXPECT_TRUE(DeleteMasterPtr(s));
        EXPECT_EQ(*s, nullptr);
        held.erase(std::find(held.begin(), held.end(), s));
        model.Give(b, i);
    }
    char** Slot(size_t block, int i) { return model.blocks[block].base + i; }

    std::vector<char**> held;
    SlotModel model;
};

TEST_F(MasterPtrTest, SlotRulesOfTheList) {
    // The 257th slot with no release comes from a second block.
    TakeAsModel();
    ASSERT_EQ(model.blocks.size(), 2u);

    // 100 slots to release, none of them slot 255.
    std::vector<int> freed;
    for (int i = 7; i < 207; i += 2) freed.push_back(i);
    std::shuffle(freed.begin(), freed.end(), std::mt19937(2101));

    // With 200 still in use the next slot comes from the later block.
    for (size_t k = 0; k < 56; ++k) Give(Slot(0, freed[k]));
    ASSERT_EQ(model.blocks[0].inUse, 200);
    EXPECT_EQ(TakeAsModel(), Slot(1, 1));

    // With 156 in use the lowest freed slot comes back, then the next
    // lowest, as long as fewer than 179.2 are in use.
    for (size_t k = 56; k < freed.size(); ++k) Give(Slot(0, freed[k]));
    ASSERT_EQ(model.blocks[0].inUse, 156);
    std::sort(freed.begin(), freed.end());
    for (size_t k = 0; k < 24; ++k) EXPECT_EQ(TakeAsModel(), Slot(0, freed[k])) << k;
    ASSERT_EQ(model.blocks[0].inUse, 180);
    EXPECT_EQ(TakeAsModel(), Slot(1, 2));

    // Releasing slot 255 makes it the next one handed out, busy as the
    // block is.
    Give(Slot(0, 255));
    EXPECT_EQ(TakeAsModel(), Slot(0, 255));
    EXPECT_EQ(TakeAsModel(), Slot(1, 3));

    // A slot given back twice counts once: the second time is refused, and
    // the block, back at 180 in use once the slot is taken again, is passed
    // over.
    char** again = Slot(0, freed[0]);
    Give(again);
    EXPECT_FALSE(DeleteMasterPtr(again));
    EXPECT_EQ(TakeAsModel(), again);
    EXPECT_EQ(TakeAsModel(), Slot(1, 4));

    // An address outside every block is not a slot.
    char* notASlot = nullptr;
    EXPECT_FALSE(DeleteMasterPtr(&notASlot));
    EXPECT_FALSE(XDisposeHandle(&notASlot));
}

TEST_F(MasterPtrTest, RandomTakesAndReleasesFollowTheModel) {
    std::mt19937 rng(256);
    std::vector<char**> mine(held.end() - 256, held.end());
    for (int step = 0; step < 20000; ++step) {
        // Lean towards taking so the test reaches several blocks, and
        // towards releasing whole runs so blocks drop below 70 percent.
        if (!mine.empty() && rng() % 100 < 48) {
            size_t k = rng() % mine.size();
            Give(mine[k]);
            mine[k] = mine.back();
            mine.pop_back();
        } else {
            char** s = TakeAsModel();
            ASSERT_TRUE(s);
            mine.push_back(s);
        }
        if (HasFailure()) FAIL() << "step " << step;
    }
    EXPECT_GE(model.blocks.size(), 2u);
}

TEST(XMemoryHandles, SlotsOfDisposedHandlesServeNewOnes) {
    // A handle's bytes may move on resize; its master pointer never does.
    Handle h = NewText("abc");
    char** slot = h;
    ASSERT_EQ(XResizeHandle(h, 100000), 0);
    EXPECT_EQ(h, slot);
    EXPECT_EQ(std::string(*h, 3), "abc");
    EXPECT_TRUE(XDisposeHandle(h));
    EXPECT_FALSE(XDisposeHandle(h));  // its slot is free now: nothing to free
}

#if defined(__SANITIZE_ADDRESS__)
TEST(XMemoryHandles, EmptyBlocksStayReachableToTheLeakChecker) {
    // Held only through their master pointer or address, as a model object
    // holds an empty text: the leak checker must see them referenced.
    static Handle empty = XNewHandle(0);
    static Handle shrunk = NewText("abc");
    static Ptr block = XNewPtr(0);
    ASSERT_TRUE(empty && shrunk && block);
    ASSERT_EQ(XResizeHandle(shrunk, 0), 0);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

// ---------------------------------------------------------------------------
// Handle edge cases

TEST(XMemoryHandles, ContentsCopyAndCompare) {
    Handle h = NewText("hello");
    char buf[16] = {};
    EXPECT_EQ(XGetHandleContents(h, buf, 16), 5);
    EXPECT_STREQ(buf, "hello");

    EXPECT_EQ(XSetHandleContents(h, "x", 0), 0);
    EXPECT_EQ(XGetHandleSize(h), 0);

    Handle a = NewText("abcd"), b = NewText("abcd"), c = NewText("abce");
    struct Case {
        Handle x, y;
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true}, {nullptr, h, true},  {h, nullptr, true}, {a, b, true},
        {a, c, false},            {a, nullptr, false}, {h, a, false},
    };
    for (const Case& k : cases) EXPECT_EQ(bool(XEqualHandle(k.x, k.y)), k.equal);

    Handle cd = NewText("cd");
    EXPECT_EQ(XPrependHandle(cd, "ab", 2), 0);
    EXPECT_EQ(Contents(cd), "abcd");
    EXPECT_EQ(XCopyHandle(c, cd), 0);
    EXPECT_EQ(Contents(cd), "abce");
    EXPECT_EQ(XCopyHandle(cd, cd), 0);
    EXPECT_EQ(Contents(cd), "abce");

    Handle temp = XNewHandleTempMem(3);
    ASSERT_TRUE(temp);
    XMemMove("xyz", *temp, 3);
    EXPECT_EQ(Contents(temp), "xyz");

    for (Handle each : {h, a, b, c, cd, temp}) XDisposeHandle(each);
}

TEST(XMemoryHandles, LockedHandleRefusesToResize) {
    Handle h = NewText("abc");
    XHandleState outer = XLockHandle(h);
    EXPECT_EQ(outer & kHandleLockedMask, 0);
    XHandleState inner = XLockHandle(h);
    EXPECT_NE(inner & kHandleLockedMask, 0);
    XRestoreHandle(h, inner);  // still locked by the outer lock
    EXPECT_ASSERTION(XResizeHandle(h, 10), "(state & kHandleLockedMask) == 0");
    EXPECT_EQ(LastAssertedFile(), "source/xplatform/XPlatform_Unix");
    EXPECT_ASSERTION(XAppendHandle(h, "d", 1), "(state & kHandleLockedMask) == 0");
    XRestoreHandle(h, outer);
    {
        SKHandleLock lock(h);
        EXPECT_ASSERTION(XSetHandleContents(h, "xy", 2), "(state & kHandleLockedMask) == 0");
    }
    EXPECT_EQ(Contents(h), "abc");
    EXPECT_EQ(XAppendHandle(h, "d", 1), 0);
    EXPECT_EQ(Contents(h), "abcd");
    XDisposeHandle(h);
}

TEST(XMemoryHandles, FailedGrowthLeavesTheHandleAsItWas) {
    Handle h = NewText("abc");
    char* bytes = *h;
    EXPECT_EQ(XResizeHandle(h, 3), 0);  // same size: nothing moves
    EXPECT_EQ(*h, bytes);
    EXPECT_EQ(XResizeHandle(h, 0x7FFFFFFF), -108);
    EXPECT_EQ(XSetHandleContents(h, "x", 0x7FFFFFFF), -108);
    EXPECT_EQ(XAppendHandle(h, "x", 0x7FFFFFFF), -108);
    EXPECT_EQ(XPrependHandle(h, "x", 0x7FFFFFFF), -108);
    EXPECT_EQ(Contents(h), "abc");
    XDisposeHandle(h);

    EXPECT_EQ(XNewHandle(0x7FFFFFFF), nullptr);
    EXPECT_EQ(XNewPtr(0x7FFFFFFF), nullptr);
}

TEST(XMemoryHandles, MisuseFailsTheNamedAssertion) {
    Handle h = NewText("ab");
    Handle empty = XNewHandle(0);
    EXPECT_ASSERTION(XAppendHandle(h, h), "hndl != dataH");
    EXPECT_EQ(LastAssertedFile(), "source/xplatform/XPlatform_Common");
    EXPECT_ASSERTION(XPrependHandle(h, h), "hndl != dataH");
    EXPECT_ASSERTION(XAppendHandle(h, nullptr), "dataH");
    EXPECT_ASSERTION(XAppendHandle(nullptr, "a", 1), "hndl");
    EXPECT_ASSERTION(XAppendHandle(h, "a", -1), "byteCount >= 0");
    EXPECT_ASSERTION(XNewHandle(-1), "byteCount >= 0");
    EXPECT_ASSERTION(XResizeHandle(h, -1), "byteCount >= 0");
    EXPECT_ASSERTION(XGetHandleContents(h, nullptr, -1), "byteCount >= 0");
    EXPECT_ASSERTION(XDisposeHandle(nullptr), "hndl");
    EXPECT_ASSERTION(XCopyHandle(nullptr, h), "srcH");
    EXPECT_ASSERTION(XCopyHandle(h, nullptr), "destH");
    EXPECT_ASSERTION(XNewHandle(Handle(nullptr)), "dataH");
    EXPECT_ASSERTION(XNewPtr(empty), "dataSize > 0");
    EXPECT_ASSERTION(XNewPtr("a", 0), "byteCount > 0");
    EXPECT_ASSERTION(XNewPtr(-1), "byteCount >= 0");
    EXPECT_ASSERTION(XDisposePtr(nullptr), "ptr");
    EXPECT_ASSERTION(XGetPtrSize(nullptr), "ptr");
    char buf[8] = "abcdefg";
    EXPECT_ASSERTION(XMemCopy(buf, buf + 2, 4),
                     "((char*)srcPtr >= (char*)destPtr + byteCount) || ((char*)srcPtr + byteCount <= (char*)destPtr)");
    EXPECT_EQ(Contents(h), "ab");
    XDisposeHandle(h);
    XDisposeHandle(empty);
}

// ---------------------------------------------------------------------------
// Pointer blocks and memory operations

TEST(XMemoryPointers, BlocksKnowTheirSizeAndKeepContents) {
    Ptr p = XNewPtrClear(10);
    ASSERT_TRUE(p);
    EXPECT_EQ(XGetPtrSize(p), 10);
    EXPECT_EQ(std::string(p, 10), std::string(10, '\0'));
    XMemSet(p, 10, 'q');
    p = XResizePtr(p, 100000);
    ASSERT_TRUE(p);
    EXPECT_EQ(XGetPtrSize(p), 100000);
    EXPECT_EQ(std::string(p, 10), std::string(10, 'q'));
    EXPECT_EQ(XResizePtr(p, 0x7FFFFFFF), nullptr);  // fails; p stays valid
    EXPECT_EQ(XGetPtrSize(p), 100000);
    p = XResizePtr(p, 4);
    EXPECT_EQ(std::string(p, 4), "qqqq");
    XForgetPtr(&p);
    EXPECT_EQ(p, nullptr);
    XForgetPtr(&p);  // nothing when already NULL

    Ptr copy = XNewPtr("abc", 3);
    EXPECT_EQ(XGetPtrSize(copy), 3);
    EXPECT_EQ(std::string(copy, 3), "abc");
    Handle h = NewText("handle");
    Ptr fromH = XNewPtr(h);
    EXPECT_EQ(std::string(fromH, size_t(XGetPtrSize(fromH))), "handle");
    XForgetHandle(&h);
    EXPECT_EQ(h, nullptr);
    XDisposePtr(copy);
    XDisposePtr(fromH);
}

TEST(XMemoryPointers, MoveSetAndCompareTakeTheirArgumentOrders) {
    char up[] = "abcdefgh";
    XMemMove(up, up + 2, 5);  // source first; overlapping
    EXPECT_STREQ(up, "ababcdeh");
    char down[] = "abcdefgh";
    XMemMove(down + 2, down, 5);
    EXPECT_STREQ(down, "cdefgfgh");
    char fill[] = "abcdef";
    XMemSet(fill + 1, 3, 'z');  // count before value
    EXPECT_STREQ(fill, "azzzef");
    char dst[4] = {};
    XMemCopy("xyz", dst, 3);
    EXPECT_STREQ(dst, "xyz");
    EXPECT_TRUE(XMemEquals("abc", "abd", 2));
    EXPECT_FALSE(XMemEquals("abc", "abd", 3));
    EXPECT_TRUE(XMemEquals("a", "b", 0));
}

// ---------------------------------------------------------------------------
// Byte order

TEST(XMemoryByteOrder, SwapsReverseTheBytes) {
    EXPECT_EQ(XEndianSwap32(0x11223344u), 0x44332211u);
    std::mt19937_64 rng(64);
    for (int i = 0; i < 1000; ++i) {
        UInt64 v = rng();
        EXPECT_EQ(XEndianSwap16(UInt16(v)), __builtin_bswap16(UInt16(v)));
        EXPECT_EQ(XEndianSwap32(UInt32(v)), __builtin_bswap32(UInt32(v)));
        EXPECT_EQ(XEndianSwap64(v), __builtin_bswap64(v));
    }
    // In place, at an odd address, touching nothing around.
    unsigned char b[11] = {0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE};
    XEndianSwapPtr64(b + 1);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 11),
              (std::vector<unsigned char>{0xEE, 8, 7, 6, 5, 4, 3, 2, 1, 0xEE, 0xEE}));
    XEndianSwapPtr32(b + 1);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 11),
              (std::vector<unsigned char>{0xEE, 5, 6, 7, 8, 4, 3, 2, 1, 0xEE, 0xEE}));
    XEndianSwapPtr16(b + 8);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 11),
              (std::vector<unsigned char>{0xEE, 5, 6, 7, 8, 4, 3, 2, 0xEE, 1, 0xEE}));
}

}  // namespace
