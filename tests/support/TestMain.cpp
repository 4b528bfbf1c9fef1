// The main function of every test program without windows.

#include <gtest/gtest.h>

#include "PlainLocale.h"

int main(int argc, char** argv) {
    ql::testing::UsePlainLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
