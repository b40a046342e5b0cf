/*
 * Checks that a shared library opens by name, gives typed pointers only to symbols it has, and
 * explains any failure to open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/os/Paths.h"
#include "platform/os/SharedLibrary.h"

TEST(SharedLibraryTest, OpensALibraryAndFindsOnlyItsFunctions) {
    std::string why;
    auto libc = os::SharedLibrary::open("libc.so.6", &why);
    ASSERT_TRUE(libc) << why;
    decltype(&std::strlen) length = nullptr;
    // find fills the typed pointer in place and reports success.
    ASSERT_TRUE(libc->find(length, "strlen"));
    EXPECT_EQ(length("four"), 4u);
    EXPECT_FALSE(libc->find(length, "qbank_no_such_function"));
    // A failed lookup also resets the pointer to null.
    EXPECT_EQ(length, nullptr);
}

TEST(SharedLibraryTest, AMissingOrBrokenLibrarySaysWhy) {
    os::TempHome home;
    auto broken = home.path() / "libbroken.so";
    std::ofstream(broken) << "not a library";
    // Both a name no loader can find and a file that is not a library must fail with a reason.
    for (std::string name : {std::string("libqbank-missing.so.1"), broken.string()}) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_FALSE(os::SharedLibrary::open(name.c_str(), &why));
        EXPECT_FALSE(why.empty());
    }
}
