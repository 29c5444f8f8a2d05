/*
 * Checks that paths resolve without regard to case from remembered folder listings, and that a
 * name is called missing just when those listings can prove it. The tests change folders from this
 * process, from forked children and from other threads, then ask again at once, since a stale
 * answer would hide a file that exists. A running count of folder scans, read before and after,
 * shows whether answers came from memory. Children report through their exit status, because a
 * failed expectation in a child does not reach the parent's test result.
 */
#include "platform/FolderListingCache.h"

#include "platform/DiskFileHandle.h"
#include "platform/DiskFileInfo.h"
#include "platform/FileTimes.h"
#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zmtest;

std::string Resolved(const std::string& path)
{
    CStr out;
    PlatformResolvePath(path.c_str(), out);
    return out.GetText();
}

// Makes a folder look old, so that its listing is trusted at once.
void AgeFolder(const std::string& folder)
{
    // File times count 100-nanosecond ticks, so the seconds are multiplied by 10000000 before they
    // are added to the Unix epoch's own file time.
    const uint64_t longAgo = kFileTimeOfUnixEpoch + uint64_t(1600000000) * 10000000;
    ASSERT_TRUE(PlatformSetFileTimes(folder.c_str(), &longAgo, &longAgo));
}

TEST(DiskResolve, EachComponentResolvesIgnoringCaseAndNewNamesKeepTheirCase)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Forms/Main.txt"), "form");
    struct Case { std::string asked; std::string disk; bool exists; };
    // A component that is found takes its spelling from the disk, and from the first one that is
    // not found the rest stays as asked: data/Missing/Sub/x.txt becomes Data/Missing/Sub/x.txt.
    // The dot parts stay in the result.
    const Case cases[] = {
        {dir.Path("data/forms/main.TXT"), dir.Path("Data/Forms/Main.txt"), true},
        {dir.Path() + "\\DATA\\forms\\MAIN.txt", dir.Path("Data/Forms/Main.txt"), true},
        {dir.Path("DATA/FORMS/New.txt"), dir.Path("Data/Forms/New.txt"), false},
        {dir.Path("data/Missing/Sub/x.txt"), dir.Path("Data/Missing/Sub/x.txt"), false},
        {dir.Path("data/./forms/../Forms/main.txt"), dir.Path("Data/./Forms/../Forms/Main.txt"), true},
    };
    for (const Case& c : cases) {
        CStr out;
        EXPECT_EQ(PlatformResolvePath(c.asked.c_str(), out), c.exists) << c.asked;
        EXPECT_EQ(std::string(out.GetText()), c.disk) << c.asked;
    }

    CDiskHandle* file = PlatformOpenFile(dir.Path("DATA/forms/NewForm.TXT").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "abc", 3), 3);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("Data/Forms/NewForm.TXT")), "abc");
    // A file that exists in another case is replaced, not doubled.
    file = PlatformOpenFile(dir.Path("data/FORMS/main.txt").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("Data/Forms/Main.txt")), "");
    EXPECT_FALSE(Exists(dir.Path("Data/Forms/main.txt")));
}

TEST(DiskResolve, NamesThatShareBeginningsResolveToTheirOwnEntry)
{
    // Names of up to three characters of "aAb.", every other one on disk.
    const std::vector<std::string> all = AllNamesOf("aAb.", 3);
    CTempFolder dir;
    std::vector<std::string> onDisk;
    // The step of two leaves about half the names off the disk, often close relatives of those
    // that are on it. The dot entries are left out because they name folders already.
    for (size_t i = 0; i < all.size(); i += 2)
        if (all[i] != "." && all[i] != "..") {
            WriteFile(dir.Path("F/" + all[i]), all[i]);
            onDisk.push_back(all[i]);
        }
    const auto folded = [](std::string text) {
        for (char& ch : text)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    for (const std::string& asked : all) {
        if (asked == "." || asked == "..")
            continue;
        // The exact name, else the first in byte order of those equal ignoring case.
        std::string expected;
        // An exact match is taken whenever it is met, and from then on expected equals asked,
        // which stops other spellings from replacing it. With AA and Aa on disk but not aa, asking
        // for aa gives AA, since A sorts before a in byte order.
        for (const std::string& name : onDisk)
            if (name == asked || (folded(name) == folded(asked) && expected != asked &&
                                  (expected.empty() || name < expected)))
                expected = name;
        CStr out;
        const bool found = PlatformResolvePath(dir.Path("F/" + asked).c_str(), out);
        EXPECT_EQ(found, !expected.empty()) << asked;
        EXPECT_EQ(std::string(out.GetText()), dir.Path("F/" + (expected.empty() ? asked : expected))) << asked;
        EXPECT_EQ(PlatformKnowsPathMissing(dir.Path().c_str(), ("F/" + asked).c_str()), expected.empty()) << asked;
    }
}

TEST(DiskResolve, RepeatedLookupsDoNotScanAgainUntilTheFolderChanges)
{
    CTempFolder dir;
    for (int i = 0; i < 50; ++i)
        WriteFile(dir.Path("Names/File" + std::to_string(i) + ".txt"), "x");
    // This has to follow the writes, since making a file moves the folder's own time forward
    // again.
    AgeFolder(dir.Path("Names"));
    PlatformForgetFolderListings();
    const uint64_t before = PlatformGetFolderScanCount();
    // Twenty rounds of a hundred lookups, half of them for missing names, are 2000 lookups that
    // have to share one scan.
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(Resolved(dir.Path("Names/FILE" + std::to_string(i) + ".TXT")),
                      dir.Path("Names/File" + std::to_string(i) + ".txt"));
            EXPECT_EQ(Resolved(dir.Path("Names/missing" + std::to_string(i) + ".txt")),
                      dir.Path("Names/missing" + std::to_string(i) + ".txt"));
        }
    EXPECT_EQ(PlatformGetFolderScanCount() - before, 1u);

    // A file made by someone else shows once the folder's time moved on.
    WriteFile(dir.Path("Names/Late.txt"), "late");
    EXPECT_EQ(Resolved(dir.Path("Names/LATE.TXT")), dir.Path("Names/Late.txt"));
}

TEST(DiskResolve, AFolderThatKeepsChangingIsListedOnceAndFollowed)
{
    CTempFolder dir;
    for (int i = 0; i < 100; ++i)
        WriteFile(dir.Path("Names/File" + std::to_string(i) + ".txt"), "x");
    PlatformForgetFolderListings();
    const uint64_t before = PlatformGetFolderScanCount();
    // Removals use files 0 to 19 and renames 50 to 69, so no round meets a file that another has
    // taken away. A missing name comes back as it was asked, which tells it from one found under
    // another case.
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        WriteFile(dir.Path("Names/New" + n + ".txt"), "new");
        EXPECT_EQ(Resolved(dir.Path("Names/NEW" + n + ".TXT")), dir.Path("Names/New" + n + ".txt"));
        std::filesystem::remove(dir.Path("Names/File" + n + ".txt"));
        EXPECT_EQ(Resolved(dir.Path("Names/FILE" + n + ".TXT")), dir.Path("Names/FILE" + n + ".TXT"));
        const std::string moved = std::to_string(50 + i);
        std::filesystem::rename(dir.Path("Names/File" + moved + ".txt"), dir.Path("Names/Moved" + moved + ".txt"));
        EXPECT_EQ(Resolved(dir.Path("Names/file" + moved + ".txt")), dir.Path("Names/file" + moved + ".txt"));
        EXPECT_EQ(Resolved(dir.Path("Names/MOVED" + moved + ".txt")), dir.Path("Names/Moved" + moved + ".txt"));
    }
    EXPECT_EQ(PlatformGetFolderScanCount() - before, 1u);

    // A child process leaves the changes it makes for its parent to see.
    const pid_t child = fork();
    if (child == 0) {
        WriteFile(dir.Path("Names/Child.txt"), "child");
        // _exit ends the child without running destructors, so its copy of dir does not delete the
        // folder that the parent still uses.
        _exit(Resolved(dir.Path("Names/CHILD.TXT")) == dir.Path("Names/Child.txt") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Resolved(dir.Path("Names/child.TXT")), dir.Path("Names/Child.txt"));
}

// Asks whether the name below the root is known missing; a name claimed missing must
// not resolve on disk either.
bool KnownMissing(const std::string& root, const std::string& name)
{
    // The check goes one way. A false answer can mean that the name exists or that nothing certain
    // is known, so it is not compared with the disk.
    const bool missing = PlatformKnowsPathMissing(root.c_str(), name.c_str());
    CStr resolved;
    if (missing && PlatformResolvePath((root + "/" + name).c_str(), resolved))
        ADD_FAILURE() << name << " was claimed missing but resolves to " << resolved.GetText();
    return missing;
}

TEST(DiskMissing, OnlyNamesTheWatchedListingsLackAreKnownMissing)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Forms/Main.txt"), "form");
    WriteFile(dir.Path("Data/forms/Lower.txt"), "the other folder");
    WriteFile(dir.Path("Lib/Only.txt"), "lib");
    const std::string root = dir.Path();
    struct Case { std::string folder; std::string name; std::string other; bool missing; };
    // False covers both a name that exists and one the listings do not decide, such as paths with
    // dot parts, with a trailing slash, or relative ones. With another folder given, a name is
    // missing when both folders lack it, so Only.txt in Lib makes the answer false.
    const Case cases[] = {
        {root, "Data/Forms/None.txt", "", true},
        {root, "Data/Forms/Main.txt", "", false},
        {root, "DATA/forms/MAIN.TXT", "", true}, // the exact folder wins: forms/ has no Main.txt
        {root, "DATA/FORMS/MAIN.TXT", "", false}, // no exact folder: the first ignoring case
        {root, "Data/forms/lower.TXT", "", false},
        {root, "Data/FORMS/Lower.txt", "", true},
        {root, "Data/Nowhere/Deeper/x.txt", "", true}, // a folder on the way is missing
        {root + "/", "Data\\Forms\\None.txt", "", true},
        {root, "Data\\Forms\\main.txt", "", false},
        {root, "Data/./Forms/None.txt", "", false}, // left to the disk
        {root, "Data/Forms/../Forms/None.txt", "", false},
        {root, "Data/Forms/Main.txt/x", "", false}, // a file on the way
        {root, "Data/Forms/", "", false},
        {"", "relative/None.txt", "", false},
        {root + "/Data", "Only.txt", root + "/Lib", false}, // the other folder has it
        {root + "/Data", "None.txt", root + "/Lib", true},
        {root + "/Data", "None.txt", "relative", false},
    };
    for (int round = 0; round < 2; ++round) { // walked, then remembered
        for (const Case& c : cases) {
            const char* other = c.other.empty() ? nullptr : c.other.c_str();
            EXPECT_EQ(PlatformKnowsPathMissing(c.folder.c_str(), c.name.c_str(), other), c.missing)
                << c.folder << " + " << c.name << ", round " << round;
            CStr resolved;
            if (c.missing) {
                EXPECT_FALSE(PlatformResolvePath((c.folder + "/" + c.name).c_str(), resolved)) << c.name;
            }
        }
    }
    const uint64_t before = PlatformGetFolderScanCount();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(PlatformKnowsPathMissing(root.c_str(), ("Data/Forms/None" + std::to_string(i) + ".txt").c_str()));
    EXPECT_EQ(PlatformGetFolderScanCount(), before);
}

TEST(DiskMissing, ChangesByThisProcessOrAnotherAreSeenAtOnce)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Forms/Main.txt"), "form");
    const std::string root = dir.Path();
    const auto write = [&](const std::string& name) { WriteFile(dir.Path(name), "x"); };
    struct Change { std::string asked; std::function<void()> make; };
    // The changes run in this order on the same tree, and each asked name must be missing until
    // its own change is made. The last one leaves a Data folder that holds Forms/Above.txt, which
    // the end of the test relies on.
    const Change changes[] = {
        {"Data/Forms/New.txt", [&] { write("Data/Forms/New.txt"); }},
        {"Data/Forms/other.TXT", [&] { write("Data/Forms/OTHER.txt"); }},
        {"Data/Made/Deep/x.txt", [&] { write("Data/made/DEEP/X.txt"); }},
        {"Data/Forms/Moved.txt", [&] {
             // The file is finished elsewhere and then moved in, so the folder gains the name by a
             // rename and not by a creation.
             write("Elsewhere.txt");
             std::filesystem::rename(dir.Path("Elsewhere.txt"), dir.Path("Data/Forms/Moved.txt"));
         }},
        {"Data/Child.txt", [&] { RunInChild([&] { write("Data/Child.txt"); return 0; }); }},
        // A folder in the exact case now wins over the one that matched ignoring case.
        {"Data/forms/Exact.txt", [&] { write("Data/forms/Exact.txt"); }},
        // The folder on the way, and one above it, swapped for others that hold the name.
        {"Data/Forms/Swapped.txt", [&] {
             write("Next/Swapped.txt");
             std::filesystem::rename(dir.Path("Data/Forms"), dir.Path("Old"));
             std::filesystem::rename(dir.Path("Next"), dir.Path("Data/Forms"));
         }},
        {"Data/Forms/Above.txt", [&] {
             write("Data2/Forms/Above.txt");
             std::filesystem::rename(dir.Path("Data"), dir.Path("Data.old"));
             std::filesystem::rename(dir.Path("Data2"), dir.Path("Data"));
         }},
    };
    for (const Change& change : changes) {
        EXPECT_TRUE(KnownMissing(root, change.asked)) << change.asked;
        change.make();
        EXPECT_FALSE(KnownMissing(root, change.asked)) << change.asked;
    }
    // Files another process made just before are never missed.
    for (int i = 0; i < 50; ++i) {
        const std::string name = "Data/Forms/Child" + std::to_string(i) + ".txt";
        // Asking first makes sure the folder is listed before the child writes, so the second
        // answer depends on the change being noticed.
        ASSERT_TRUE(KnownMissing(root, name));
        ASSERT_EQ(RunInChild([&] { write(name); return 0; }), 0);
        ASSERT_FALSE(KnownMissing(root, name)) << name;
    }
    // A name the listings still hold is asked of the disk, which brings them up to date.
    ASSERT_TRUE(std::filesystem::remove(dir.Path("Data/Forms/Above.txt")));
    EXPECT_EQ(PlatformOpenFile(dir.Path("Data/Forms/Above.txt").c_str(), EDiskOpenMode::Read), nullptr);
    EXPECT_TRUE(KnownMissing(root, "Data/Forms/Above.txt"));
}

TEST(DiskMissing, AForkedChildAnswersFromWatchesOfItsOwn)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Main.txt"), "x");
    const std::string root = dir.Path();
    // Both names are asked before the fork, so the child starts with a copy of what the parent has
    // already remembered.
    ASSERT_TRUE(KnownMissing(root, "Data/Child.txt"));
    ASSERT_TRUE(KnownMissing(root, "Data/Parent.txt"));
    EXPECT_EQ(RunInChild([&] {
                  // Exit status 1 means that the name was not known missing before the write, and
                  // 2 that the write was not noticed.
                  if (!KnownMissing(root, "Data/Child.txt"))
                      return 1;
                  WriteFile(dir.Path("Data/Child.txt"), "child");
                  return KnownMissing(root, "Data/Child.txt") ? 2 : 0;
              }),
              0);
    // The child took none of the changes its parent is told of.
    EXPECT_FALSE(KnownMissing(root, "Data/Child.txt"));
    WriteFile(dir.Path("Data/Parent.txt"), "parent");
    EXPECT_FALSE(KnownMissing(root, "Data/Parent.txt"));
}

// In a child, so that the first thread to ask is known: it may read changes without a
// system call, and the others (also once it ended) must still see every change.
TEST(DiskMissing, EveryThreadSeesChangesAtOnce)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Main.txt"), "x");
    const std::string root = dir.Path();
    // The operands run left to right: the name must be missing, then a further child makes the
    // file, then this thread must see it. A thread thus asks before and after a change by another
    // process.
    const auto madeElsewhere = [&](const std::string& name) {
        return KnownMissing(root, name) &&
               RunInChild([&] { WriteFile(dir.Path(name), "x"); return 0; }) == 0 && !KnownMissing(root, name);
    };
    EXPECT_EQ(RunInChild([&] {
                  std::promise<void> go;
                  // This thread asks for one name and then waits, so it is still alive while the
                  // main thread asks for its five. It goes on to a second name, and the last loop
                  // runs once it has ended.
                  std::future<bool> first = std::async(std::launch::async, [&] {
                      if (!madeElsewhere("Data/First1.txt"))
                          return false;
                      go.get_future().wait();
                      return madeElsewhere("Data/First2.txt");
                  });
                  bool ok = true;
                  // The call stands before ok, so each name is still tried after an earlier one
                  // failed.
                  for (int i = 0; i < 5; ++i)
                      ok = madeElsewhere("Data/Other" + std::to_string(i) + ".txt") && ok;
                  // This has to come before get, which would otherwise wait for a thread that
                  // waits for this value.
                  go.set_value();
                  ok = first.get() && ok;
                  for (int i = 0; i < 5; ++i)
                      ok = madeElsewhere("Data/After" + std::to_string(i) + ".txt") && ok;
                  return ok ? 0 : 1;
              }),
              0);
}

TEST(DiskMissing, AFolderMountedOverAWalkedOneIsSeen)
{
    CTempFolder dir;
    WriteFile(dir.Path("Data/Main.txt"), "x");
    const std::string root = dir.Path();
    // Status 77 means that the child could not make the namespace or the mount, and the test is
    // then skipped; 1 and 2 are failures.
    const int status = RunInChild([&] {
        // A mount namespace of its own, so nothing outside sees the mount.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        if (!KnownMissing(root, "Data/Mounted.txt"))
            return 1;
        if (mount("zm-test", dir.Path("Data").c_str(), "tmpfs", 0, nullptr) != 0)
            return 77;
        WriteFile(dir.Path("Data/Mounted.txt"), "on the mounted folder");
        // The new tmpfs starts empty and covers the old folder, so Main.txt, there before, now has
        // to be missing while the file written after the mount is seen.
        const bool seen = !KnownMissing(root, "Data/Mounted.txt") && KnownMissing(root, "Data/Main.txt");
        umount(dir.Path("Data").c_str());
        return seen ? 0 : 2;
    });
    if (status == 77)
        GTEST_SKIP() << "no mount namespace of its own here";
    EXPECT_EQ(status, 0);
}

} // namespace
