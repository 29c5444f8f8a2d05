// The update paths killed at random points: whatever they have done by then, a next
// start finds every staged set complete or none, and the installed files as they were.

#include "host/StagedUpdate.h"
#include "interface/SharedFolderSync.h"
#include "interface/UpdatePackage.h"
#include "interface/UpdateStaging.h"
#include "tests/interface/UpdateTestSupport.h"
#include "tests/support/StoredZip.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 24;
constexpr size_t kPadding = 256 * 1024;

// Runs the step in a child process and kills it after the delay, or lets it finish
// when the delay is negative; returns the microseconds the child lived.
int64_t RunChild(const std::function<void()>& step, int64_t delayMicroseconds)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        step();
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // so the child does not repeat the test program's own output or clean-up.
        _exit(0);
    }
    if (delayMicroseconds >= 0) {
        usleep(useconds_t(delayMicroseconds));
        kill(child, SIGKILL);
    }
    int status = 0;
    // Waiting reaps the child and also makes sure it is dead before the caller looks at the
    // folders; without it a late write could race with the checks.
    waitpid(child, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// Both counters are set in the parent before fork, and the child works on its own copy. What a
// killed child counted is therefore lost, which is why the counting run calls the step in this
// process.
int g_StepsToRun = 0;
int g_StepsRun = 0;

void CountStep() { ++g_StepsRun; }

void StopAtStep()
{
    // With g_StepsToRun at 3, the first two calls return and the third kills the process. SIGKILL
    // cannot be caught, so no destructor or handler tidies up after it.
    if (++g_StepsRun == g_StepsToRun)
        raise(SIGKILL);
}

// Counts runs by outcome. A run with one set complete and another absent counts as complete;
// m_None takes just the runs in which no set was staged.
struct CKillTally
{
    int m_Complete = 0;
    int m_None = 0;
};

// Kills the step over folders the setup makes afresh each time: once at each point
// where it changes a file, then many times at random moments.
void KillRepeatedly(const std::function<void(CUpdateFolders&)>& setup, const std::function<void()>& step,
                    const std::vector<std::string>& dataSets)
{
    int64_t duration = 0;
    int steps = 0;
    {
        CUpdateFolders folders;
        setup(folders);
        duration = RunChild(step, -1);
    }
    {
        // The timed run has already used up its folders, so the counting run gets fresh ones and
        // does the same work from the start.
        CUpdateFolders folders;
        setup(folders);
        g_StepsRun = 0;
        SetUpdateStepHook(CountStep);
        step();
        SetUpdateStepHook(nullptr);
        steps = g_StepsRun;
    }
    // Guards against a hook that is hardly called, which would leave the loop below without its
    // exact kill points. A failed ASSERT returns from this function at once.
    ASSERT_GT(steps, 4);
    std::mt19937 random(12345);
    // The delays reach half as far again as the measured run: for 3000 microseconds they lie
    // between 0 and 4500, so some kills can come after the step has finished.
    std::uniform_int_distribution<int64_t> delay(0, duration * 3 / 2);
    CKillTally tally;
    // With 10 steps, runs 1 to 10 die at the hook call of the same number and runs 11 to 34 after
    // a random delay.
    for (int run = 1; run <= steps + kRuns; ++run) {
        CUpdateFolders folders;
        setup(folders);
        const auto installed = folders.Snapshot();
        int64_t at = -1;
        if (run <= steps) {
            g_StepsRun = 0;
            g_StepsToRun = run;
            // The child inherits the hook through fork; the parent takes it back afterwards, so
            // its own later calls are not hit.
            SetUpdateStepHook(StopAtStep);
            RunChild(step, -1);
            SetUpdateStepHook(nullptr);
        } else {
            at = delay(random);
            RunChild(step, at);
        }
        SCOPED_TRACE(at < 0 ? "killed at step " + std::to_string(run) + " of " + std::to_string(steps)
                            : "killed after " + std::to_string(at) + " of " + std::to_string(duration) + " microseconds");
        EXPECT_EQ(folders.Snapshot(), installed) << "the installed files changed";
        bool anyComplete = false, allNone = true;
        for (const std::string& dataSet : dataSets) {
            std::string problem;
            const EStagedSetState state = CheckStagedSet(folders.Game(), dataSet, &problem);
            EXPECT_NE(state, EStagedSetState::Broken) << problem;
            anyComplete = anyComplete || state == EStagedSetState::Complete;
            allNone = allNone && state == EStagedSetState::None;
        }
        tally.m_Complete += anyComplete;
        tally.m_None += allNone;
    }
    // Both ends were reached: some runs died before anything was staged, some after.
    EXPECT_GT(tally.m_Complete, 0);
    EXPECT_GT(tally.m_None, 0);
}

TEST(UpdateKill, ASyncKilledAnywhereLeavesACompleteSetOrNone)
{
    KillRepeatedly(
        [](CUpdateFolders& folders) {
            folders.WriteSet(folders.Game(), "Molvix", 4);
            folders.WriteSet(folders.Game(), "Channel", 1);
            folders.WriteSet(folders.SharedProduct(), "Molvix", 5, ESigning::Valid, -1, kPadding);
            folders.WriteSet(folders.SharedChannel(), "Channel", 2, ESigning::Valid, -1, kPadding);
        },
        [] { SyncWithSharedInstallFolder(); }, {"Molvix", "Channel"});
}

TEST(UpdateKill, AMergeKilledAnywhereLeavesACompleteSetOrNone)
{
    KillRepeatedly(
        [](CUpdateFolders& folders) {
            folders.WriteSet(folders.Game(), "Molvix", 4, ESigning::Valid, -1, kPadding);
            folders.WriteSet(folders.Game(), "Channel", 1, ESigning::Valid, -1, kPadding);
            std::vector<std::pair<std::string, std::string>> members;
            for (const auto& [dataSet, nested] :
                 {std::pair<std::string, std::string>{"Molvix", MakeStoredZip({{"Resources/New.txt", std::string(kPadding, 'n')},
                                                                               {kTestLibraryName, "library 5"}})},
                  std::pair<std::string, std::string>{"Channel", MakeStoredZip({{"Resources/New.txt", "new"}})}}) {
                // Version 7 lies above the installed 4 and 1, so both sets count as newer. Their
                // members go side by side into one outer zip.
                const auto set = NestedSet(folders.Key(), dataSet, 7, nested);
                members.insert(members.end(), set.begin(), set.end());
            }
            fs::create_directories(folders.Game("Update"));
            std::ofstream(folders.Game("Update/Update.zld"), std::ios::binary) << MakeStoredZip(members);
        },
        [] { ProcessUpdatePackage(); }, {"Molvix", "Channel", "Application"});
}

} // namespace
