// A frame's "anything changed?" of the folder listings: before the cache trusts that a
// name is missing, it asks whether a watched folder or the mount table changed since
// it last looked. Here nothing changes, as in almost every frame. The argument is how
// many times a frame asks: the sample sessions ask up to 44 times in their first
// frame, about 20 in a frame that opens a page, and never in an idle one.
//
// The engine asks with one wait of no time on its watches (platform/FolderWatches.h).
// The peers: a zero-timeout poll() of the inotify instance and the mount table, a
// non-blocking read() of the inotify instance alone (it cannot tell the mount table),
// and, where liburing is installed, an io_uring ring polling both (multishot, its task
// work deferred), which tells a quiet frame from two words of its shared memory
// without a system call.
#include "platform/FolderWatches.h"

#include <benchmark/benchmark.h>
#if defined(ZM_BENCH_HAVE_LIBURING)
#include <liburing.h>
#endif

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// An inotify instance watching a fresh folder, and the mount table, both quiet.
class CQuietWatches
{
public:
    CQuietWatches()
    {
        char folder[] = "/tmp/zm-bench-changes-XXXXXX";
        if (mkdtemp(folder))
            m_Folder = folder;
        m_Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_Mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (m_Notify >= 0 && !m_Folder.empty())
            inotify_add_watch(m_Notify, m_Folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~CQuietWatches()
    {
        for (int fd : {m_Notify, m_Mounts})
            if (fd >= 0)
                close(fd);
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }
    CQuietWatches(const CQuietWatches&) = delete;
    CQuietWatches& operator=(const CQuietWatches&) = delete;

    bool Ready(benchmark::State& state) const
    {
        if (m_Notify >= 0 && m_Mounts >= 0 && !m_Folder.empty())
            return true;
        state.SkipWithError("no inotify instance or mount table here");
        return false;
    }
    const std::string& Folder() const { return m_Folder; }
    int Notify() const { return m_Notify; }
    int Mounts() const { return m_Mounts; }

private:
    std::string m_Folder;
    int m_Notify = -1;
    int m_Mounts = -1;
};

// Runs a frame of asks; each ask must find nothing changed.
template <typename Ask> void Frames(benchmark::State& state, Ask ask)
{
    const int64_t asks = state.range(0);
    for (auto _ : state) {
        bool changed = false;
        for (int64_t i = 0; i < asks; ++i)
            changed |= ask();
        benchmark::DoNotOptimize(changed);
        if (changed) {
            state.SkipWithError("a quiet watch said it changed");
            return;
        }
    }
    state.counters["ns per ask"] =
        benchmark::Counter(double(asks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}

void AsksPerFrame(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(20)->Arg(44)->Arg(1000)->Unit(benchmark::kMicrosecond);
}

void BM_Poll(benchmark::State& state)
{
    CQuietWatches watches;
    if (!watches.Ready(state))
        return;
    Frames(state, [&] {
        pollfd fds[2] = {{watches.Notify(), POLLIN, 0}, {watches.Mounts(), POLLPRI, 0}};
        return poll(fds, 2, 0) != 0;
    });
}
BENCHMARK(BM_Poll)->Apply(AsksPerFrame);

void BM_Engine(benchmark::State& state)
{
    CQuietWatches peers; // a folder to watch
    if (!peers.Ready(state))
        return;
    CFolderWatches watches;
    const int folder = open(peers.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool watched = folder >= 0 && watches.Watch(peers.Folder().c_str(), folder) >= 0;
    if (folder >= 0)
        close(folder);
    if (!watched || !watches.StartTelling()) {
        state.SkipWithError("the temporary folder cannot be watched here");
        return;
    }
    Frames(state, [&] { return watches.Ask() != 0; });
    watches.LoseAll();
}
BENCHMARK(BM_Engine)->Apply(AsksPerFrame);

void BM_ReadNotifyAlone(benchmark::State& state)
{
    CQuietWatches watches;
    if (!watches.Ready(state))
        return;
    alignas(inotify_event) char buffer[4096];
    Frames(state, [&] { return read(watches.Notify(), buffer, sizeof buffer) > 0; });
}
BENCHMARK(BM_ReadNotifyAlone)->Apply(AsksPerFrame);

#if defined(ZM_BENCH_HAVE_LIBURING)
void BM_Ring(benchmark::State& state)
{
    CQuietWatches watches;
    if (!watches.Ready(state))
        return;
    io_uring ring;
    io_uring_params params = {};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    if (io_uring_queue_init_params(4, &ring, &params) != 0) {
        state.SkipWithError("no io_uring here");
        return;
    }
    io_uring_prep_poll_multishot(io_uring_get_sqe(&ring), watches.Notify(), POLLIN);
    io_uring_prep_poll_multishot(io_uring_get_sqe(&ring), watches.Mounts(), POLLPRI);
    io_uring_submit(&ring);
    // The mount table is ready once at first: take that in, as a reset does.
    io_uring_get_events(&ring);
    io_uring_cq_advance(&ring, io_uring_cq_ready(&ring));
    Frames(state, [&] {
        const unsigned flags = IO_URING_READ_ONCE(*ring.sq.kflags);
        return (flags & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) != 0 || io_uring_cq_ready(&ring) != 0;
    });
    io_uring_queue_exit(&ring);
}
BENCHMARK(BM_Ring)->Apply(AsksPerFrame);
#endif

} // namespace
