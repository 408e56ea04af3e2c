/*
 * Tests that SharedLibrary tries its list of names in order and opens the first that loads, binds
 * symbols into typed function pointers, and keeps only the first failure as its error.
 */
#include <gtest/gtest.h>

#include "platform/dl/SharedLibrary.h"

TEST(SharedLibrary, OpensTheFirstSonameThatLoadsAndBindsItsSymbols) {
    SharedLibrary lib({"libharmoria-no-such-library.so.1", "libm.so.6"});
    ASSERT_TRUE(lib.IsOpen());
    EXPECT_TRUE(lib.Error().empty()) << lib.Error();
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(lib.Bind("cos", &cosine));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(lib.Ok());
}

TEST(SharedLibrary, ReportsAMissingLibraryAndTheFirstMissingSymbol) {
    SharedLibrary none({"libharmoria-no-such-library.so.1"});
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(none.Ok());
    EXPECT_NE(none.Error().find("cannot load libharmoria-no-such-library.so.1"), std::string::npos) << none.Error();
    // Preset to a non-null value, so the check below proves that a failed Bind writes null into
    // the pointer rather than leaving it untouched.
    void (*fn)() = reinterpret_cast<void (*)()>(1);
    EXPECT_FALSE(none.Bind("anything", &fn));
    EXPECT_EQ(fn, nullptr);

    SharedLibrary lib({"libm.so.6"});
    void (*missing)() = nullptr;
    double (*cosine)(double) = nullptr;
    EXPECT_FALSE(lib.Bind("harmoria_missing_one", &missing));
    EXPECT_FALSE(lib.Bind("harmoria_missing_two", &missing));
    // A later successful bind does not clear an earlier failure: Ok stays false, and Error names
    // only the first missing symbol, not the second.
    EXPECT_TRUE(lib.Bind("cos", &cosine));
    EXPECT_FALSE(lib.Ok());
    EXPECT_EQ(lib.Error(), "libm.so.6 lacks harmoria_missing_one");
}
