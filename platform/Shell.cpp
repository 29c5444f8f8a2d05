#include "platform/Shell.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

LaunchSink g_LaunchSink = nullptr;
void* g_pLaunchUser = nullptr;

// Started programs are not waited for; they are collected at later launches so they
// do not linger as zombies. Only our own children are waited on.
constexpr int kTrackedChildren = 32;
pid_t g_Children[kTrackedChildren];
int g_ChildCount = 0;

void CollectFinishedChildren()
{
    int kept = 0;
    for (int i = 0; i < g_ChildCount; ++i) {
        if (waitpid(g_Children[i], nullptr, WNOHANG) == 0)
            g_Children[kept++] = g_Children[i];
    }
    g_ChildCount = kept;
}

bool SpawnDetached(const char* const* argv)
{
    CollectFinishedChildren();
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    // The program starts with no signal blocked or ignored, whatever the host set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int result =
        posix_spawnp(&child, argv[0], nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return false;
    if (g_ChildCount < kTrackedChildren)
        g_Children[g_ChildCount++] = child;
    return true;
}

} // namespace

void SetLaunchSink(LaunchSink sink, void* user)
{
    g_LaunchSink = sink;
    g_pLaunchUser = user;
}

bool PlatformLaunch(const char* const* argv)
{
    if (!argv || !argv[0] || !argv[0][0])
        return false;
    if (g_LaunchSink)
        return g_LaunchSink(argv, g_pLaunchUser);
    return SpawnDetached(argv);
}

bool PlatformOpenWithDesktop(const char* target)
{
    // A leading '-' would be read as one of the handler's options.
    if (!target || !*target || *target == '-')
        return false;
    const char* argv[] = {"xdg-open", target, nullptr};
    return PlatformLaunch(argv);
}
