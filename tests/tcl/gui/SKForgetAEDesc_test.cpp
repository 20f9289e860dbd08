#include "SKForgetAEDesc.h"

#include <gtest/gtest.h>

#include <stdexcept>

// A descriptor is disposed when the scope ends, also by an exception; the
// null descriptor is not touched (its bytes, which nothing else would
// keep, stay).
TEST(ForgetAEDesc, TheDescriptorGoesWithTheScopeAndTheNullDescriptorIsLeft) {
    AEDesc text = XAEMakeText("odoc");
    { SKForgetAEDesc keeper(&text); }
    EXPECT_EQ(text.descriptorType, typeNull);
    EXPECT_TRUE(text.data.empty());

    AEDesc list = XAEMakeList({XAEMakeSInt32(1), XAEMakeSInt32(2)});
    try {
        SKForgetAEDesc keeper(&list);
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(list.descriptorType, typeNull);
    EXPECT_TRUE(list.items.empty());

    AEDesc null;
    null.data = {1, 2, 3};
    { SKForgetAEDesc keeper(&null); }
    EXPECT_EQ(null.data.size(), 3u);
}
