/*
 * Checks that launches pass on their arguments unchanged, with a recorder standing in for real
 * processes until the last test removes it.
 */
#include "platform/Shell.h"

#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

TEST(Shell, LaunchesGoToTheSinkAsArgumentVectors)
{
    const char* argv[] = {"/usr/bin/browser", "-url", "http://x/a b\"c", nullptr};
    EXPECT_TRUE(PlatformLaunch(argv));
    EXPECT_TRUE(PlatformOpenWithDesktop("/tmp/a file.txt"));
    // The launch is still recorded; only its result changes, so three entries are expected below.
    ZmSetLaunchResult(false);
    EXPECT_FALSE(PlatformOpenWithDesktop("https://x"));
    ASSERT_EQ(ZmLaunches().size(), 3u);
    EXPECT_EQ(ZmLaunches()[0], (Arguments{"/usr/bin/browser", "-url", "http://x/a b\"c"}));
    EXPECT_EQ(ZmLaunches()[1], (Arguments{"xdg-open", "/tmp/a file.txt"}));
    EXPECT_EQ(ZmLaunches()[2], (Arguments{"xdg-open", "https://x"}));
}

TEST(Shell, NothingToLaunchOrAnOptionIsRefused)
{
    const char* empty[] = {"", nullptr};
    const char* none[] = {nullptr};
    EXPECT_FALSE(PlatformLaunch(nullptr));
    EXPECT_FALSE(PlatformLaunch(none));
    EXPECT_FALSE(PlatformLaunch(empty));
    EXPECT_FALSE(PlatformOpenWithDesktop(nullptr));
    EXPECT_FALSE(PlatformOpenWithDesktop(""));
    // A target that starts with a dash would reach xdg-open as an option and not as something to
    // open.
    EXPECT_FALSE(PlatformOpenWithDesktop("--help"));
    EXPECT_TRUE(ZmLaunches().empty());
}

TEST(Shell, DefaultLauncherStartsAProgramWithoutAShell)
{
    // Without a sink, launches start real processes. The result must tell a program that started
    // from one that does not exist.
    SetLaunchSink(nullptr, nullptr);
    // "true" ignores its arguments; a shell would have run the second command.
    const char* argv[] = {"true", "; exit 1", nullptr};
    EXPECT_TRUE(PlatformLaunch(argv));
    const char* missing[] = {"/nonexistent/zm-no-such-program", nullptr};
    EXPECT_FALSE(PlatformLaunch(missing));
}

} // namespace
