/*
 * Checks that the version line fully replaces longer earlier text, and that a string copied from
 * it still reads the same after the original is composed again.
 */
#include "runtime/os/DllVersion.h"

#include "runtime/strings/Str.h"

#include <gtest/gtest.h>

namespace {

TEST(DllVersion, ComposesTheVersionLineAndReplacesWhatTheStringHeld)
{
    CStr text("previous text that is longer than the version line itself");
    GetDllVersionText(text);
    EXPECT_STREQ(text.GetText(), "Zelmorant Molvix DLL Version 1.0 Build 3");

    CStr shared = text;
    GetDllVersionText(text);
    EXPECT_STREQ(text.GetText(), "Zelmorant Molvix DLL Version 1.0 Build 3");
    EXPECT_STREQ(shared.GetText(), "Zelmorant Molvix DLL Version 1.0 Build 3");
}

} // namespace
