#include "tests/support/SinkRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-executes the binary so that worker threads
    // started by earlier tests cannot deadlock the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ZmMakeTestRoot();
    ZmInstallSinkRecorder();
    return RUN_ALL_TESTS();
}
