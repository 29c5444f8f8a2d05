/*
 * Routes message boxes, debug text and debug breaks to a sink when one is set, else to a fallback:
 * stderr, the target named in the environment, or SIGTRAP under a debugger. The setters and the
 * reporting calls share one process-wide record of sinks, each kept with the user pointer handed
 * back to it. Setting a null sink restores the fallback.
 */
#include "platform/MessageBox.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CSinks
{
    MessageBoxSink m_MessageBox = nullptr;
    void* m_pMessageBoxUser = nullptr;
    DebugOutputSink m_DebugOutput = nullptr;
    void* m_pDebugOutputUser = nullptr;
    DebugBreakSink m_DebugBreak = nullptr;
    void* m_pDebugBreakUser = nullptr;
};

CSinks& Sinks()
{
    // Built on first use, so static initializers elsewhere can already set a sink.
    static CSinks sinks;
    return sinks;
}

void DefaultDebugOutput(const char* text)
{
    const char* target = std::getenv("ZELMORANTMOLVIX_DEBUG_OUTPUT");
    if (!target || !*target)
        return;
    if (std::strcmp(target, "stderr") == 0) {
        std::fputs(text, stderr);
        return;
    }
    // Closing after each append flushes the text at once; a file that cannot be opened drops it.
    if (FILE* f = std::fopen(target, "a")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

} // namespace

void SetMessageBoxSink(MessageBoxSink sink, void* user)
{
    Sinks().m_MessageBox = sink;
    Sinks().m_pMessageBoxUser = user;
}

void SetDebugOutputSink(DebugOutputSink sink, void* user)
{
    Sinks().m_DebugOutput = sink;
    Sinks().m_pDebugOutputUser = user;
}

void SetDebugBreakSink(DebugBreakSink sink, void* user)
{
    Sinks().m_DebugBreak = sink;
    Sinks().m_pDebugBreakUser = user;
}

void PlatformShowMessageBox(const char* title, const char* text)
{
    if (Sinks().m_MessageBox) {
        Sinks().m_MessageBox(title, text, Sinks().m_pMessageBoxUser);
        return;
    }
    std::fprintf(stderr, "[%s]\n%s\n", title ? title : "", text ? text : "");
    std::fflush(stderr);
}

void PlatformDebugOutput(const char* text)
{
    if (!text)
        return;
    if (Sinks().m_DebugOutput) {
        Sinks().m_DebugOutput(text, Sinks().m_pDebugOutputUser);
        return;
    }
    DefaultDebugOutput(text);
}

void PlatformDebugBreak()
{
    if (Sinks().m_DebugBreak) {
        Sinks().m_DebugBreak(Sinks().m_pDebugBreakUser);
        return;
    }
    // Without a debugger SIGTRAP would end the process.
    if (PlatformIsDebuggerAttached())
        std::raise(SIGTRAP);
}

bool PlatformIsDebuggerAttached()
{
    // The kernel names the tracing process in the "TracerPid:" line; 0 means none.
    FILE* status = std::fopen("/proc/self/status", "r");
    // Unknown counts as not attached, so PlatformDebugBreak then raises no signal.
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // strtol skips the blanks after the colon: 0 gives false, a tracer's 1234 gives true.
            attached = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}
