// The icon store of a program without the built-in icon list.
#include <gtest/gtest.h>

#include "CIconDatabase.h"
#include "TestSupport.h"
#include "XBundle.h"

TEST(IconDatabaseStart, FailsWithoutTheBuiltInIconList) {
    ASSERT_FALSE(XBundle::ProgramHasResources());
    try {
        New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        ADD_FAILURE() << "no error";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, kErrResNotFound);
    }
}
