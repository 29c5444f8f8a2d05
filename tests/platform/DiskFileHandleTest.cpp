/*
 * Exercises file handles from open to close or discard: which paths open in which mode, how reads,
 * writes, seeks and resizes share one position, and when a created file becomes visible. A
 * CreateWrite handle writes to a temporary beside the target, which takes the target's place on
 * close, while a discard leaves the target alone. CChildWriter holds such a write open in another
 * process, so that a test can see what live and killed writers leave in the folder and what the
 * next write there clears away.
 */
#include "platform/DiskFileHandle.h"

#include "platform/DiskFileInfo.h"
#include "tests/runtime/files/FilesTestSupport.h"
#include "tests/support/FifoReleaser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zmtest;

TEST(DiskFile, ModesAndFolders)
{
    CTempFolder dir;
    EXPECT_EQ(PlatformOpenFile(dir.Path("none.txt").c_str(), EDiskOpenMode::Read), nullptr);
    EXPECT_EQ(PlatformOpenFile(dir.Path("none.txt").c_str(), EDiskOpenMode::ReadWrite), nullptr);
    EXPECT_EQ(PlatformOpenFile(dir.Path("nofolder/x.txt").c_str(), EDiskOpenMode::CreateWrite), nullptr);
    // A folder is not a file.
    EXPECT_EQ(PlatformOpenFile(dir.Path().c_str(), EDiskOpenMode::Read), nullptr);
    EXPECT_FALSE(PlatformRemoveFile(dir.Path().c_str()));

    WriteFile(dir.Path("rw.bin"), "abcdef");
    // The file is found although its name is asked for in another case.
    CDiskHandle* file = PlatformOpenFile(dir.Path("RW.BIN").c_str(), EDiskOpenMode::ReadWrite);
    ASSERT_NE(file, nullptr);
    char buffer[4] = {};
    // The read takes "ab" and leaves the position at 2, the write puts "XY" over "cd", and the
    // next read gets "ef". A handle that reads ahead must therefore write at the caller's
    // position, not where its own read-ahead ended.
    EXPECT_EQ(PlatformReadFile(file, buffer, 2), 2);
    // Reads and writes alternate without an explicit seek.
    EXPECT_EQ(PlatformWriteFile(file, "XY", 2), 2);
    EXPECT_EQ(PlatformReadFile(file, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    // Growing from 6 to 10 bytes fills the new end with four zeros, which the comparison after the
    // close checks.
    EXPECT_TRUE(PlatformSetFileSize(file, 10));
    EXPECT_EQ(PlatformGetFileSize(file), 10);
    EXPECT_FALSE(PlatformSeekFile(file, -1, 0));
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(dir.Path("rw.bin")), std::string("abXYef\0\0\0\0", 10));

    EXPECT_TRUE(PlatformCreateFolder(dir.Path("New").c_str()));
    // "New" already exists, and a name differing only in case counts as the same folder.
    EXPECT_FALSE(PlatformCreateFolder(dir.Path("new").c_str()));
    // The parent "a" is missing, and missing parents are not created along the way.
    EXPECT_FALSE(PlatformCreateFolder(dir.Path("a/b").c_str()));
    // The parent resolves to "New" on disk, and a slash at the end is accepted.
    EXPECT_TRUE(PlatformCreateFolder(dir.Path("NEW/Inner/").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("New/Inner")));
}

TEST(DiskFile, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    CTempFolder dir;
    const std::string fifo = dir.Path("Pipe.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_directory(dir.Path("Folder.dat"));
    struct Case { std::string path; const char* what; };
    const Case cases[] = {
        {fifo, "a FIFO"},
        {dir.Path("PIPE.DAT"), "a FIFO named in another case"},
        {"/dev/null", "a device"},
        {dir.Path("Folder.dat"), "a folder"},
    };
    for (const Case& c : cases) {
        for (const EDiskOpenMode mode : {EDiskOpenMode::Read, EDiskOpenMode::ReadWrite, EDiskOpenMode::CreateWrite}) {
            // A plain blocking open of a FIFO waits until the other end is opened, which would
            // hang the test. A new releaser with a two second limit watches each open, and a true
            // result from Finish is reported as an open that was held up.
            CFifoReleaser releaser(fifo, std::chrono::seconds(2));
            CDiskHandle* file = PlatformOpenFile(c.path.c_str(), mode);
            EXPECT_FALSE(releaser.Finish()) << c.what << " held up the open in mode " << int(mode);
            EXPECT_EQ(file, nullptr) << c.what << " opened in mode " << int(mode);
            // Reached just when the expectation above has failed; closing keeps the handle from
            // staying open during the remaining cases.
            if (file)
                PlatformCloseFile(file);
        }
    }
    // CreateWrite replaces its target on close, so this also shows that no regular file took the
    // FIFO's place.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(DiskFile, BufferedReadsWritesAndSeeksMatchTheBytes)
{
    // Random reads, writes, seeks and size changes against a model of the file.
    CTempFolder dir;
    const std::string path = dir.Path("model.bin");
    // Each seed replays the same sequence, so the seed and step printed with a failure are enough
    // to repeat it.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::string model(size_t(random() % 50000), 'm');
        WriteFile(path, model);
        CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::ReadWrite);
        ASSERT_NE(file, nullptr);
        int64_t position = 0;
        std::vector<char> buffer(70000);
        for (int step = 0; step < 300; ++step) {
            // Of ten values, 0 to 3 read, 4 to 6 write, 7 and 8 seek, and 9 changes the size.
            const uint32_t op = random() % 10;
            // Small and large pieces, around the buffer's size.
            const int32_t count = int32_t(random() % 4 == 0 ? random() % 40000 : random() % 300);
            if (op < 4) {
                const int32_t got = PlatformReadFile(file, buffer.data(), count);
                // The position may lie beyond the end, so the remainder can be negative and is
                // raised to 0. With 100 bytes in the file and a count of 30, position 90 gives 10
                // and position 150 gives 0.
                const int64_t expected = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(model.size()) - position));
                ASSERT_EQ(got, expected) << seed << ":" << step;
                if (got > 0) {
                    ASSERT_EQ(std::string(buffer.data(), size_t(got)), model.substr(size_t(position), size_t(got)));
                }
                position += got;
            } else if (op < 7) {
                // The letters depend on both step and index, so bytes that are shifted or left
                // from an earlier step show up as a difference.
                for (int32_t i = 0; i < count; ++i)
                    buffer[size_t(i)] = char('a' + (step + i) % 26);
                ASSERT_EQ(PlatformWriteFile(file, buffer.data(), count), count);
                // A write beyond the end fills the gap with zeros: 10 bytes at position 150 of a
                // 100 byte file make 160 bytes, with zeros from 100 to 149. A write of 0 bytes
                // must not grow the file, hence the test of count.
                if (count > 0 && position + count > int64_t(model.size()))
                    model.resize(size_t(position + count), '\0');
                if (count > 0)
                    model.replace(size_t(position), size_t(count), buffer.data(), size_t(count));
                position += count;
            } else if (op < 9) {
                // Up to 1999 bytes past the end. The seek by itself leaves the size alone, as the
                // size check below confirms.
                position = int64_t(random() % (model.size() + 2000));
                ASSERT_TRUE(PlatformSeekFile(file, position, 0));
            } else {
                // The new size may cut the file or extend it by up to 999 bytes. The position does
                // not move, so after a cut it can lie past the end.
                const int64_t size = int64_t(random() % (model.size() + 1000));
                ASSERT_TRUE(PlatformSetFileSize(file, size));
                model.resize(size_t(size), '\0');
            }
            // Checked after each step, because bytes still in the handle's buffer have to count
            // towards both position and size.
            ASSERT_EQ(PlatformTellFile(file), position);
            ASSERT_EQ(PlatformGetFileSize(file), int64_t(model.size()));
        }
        // The close comes before the comparison, since written bytes may still be buffered in the
        // handle until then.
        ASSERT_TRUE(PlatformCloseFile(file));
        ASSERT_EQ(ReadFile(path), model) << seed;
    }
}

TEST(DiskFile, CreatedFilesReplaceTheirTargetOnlyWhenClosed)
{
    CTempFolder dir;
    const std::string path = dir.Path("target.txt");
    WriteFile(path, "old");
    // An unusual mode, so that the check after the close can tell carried over permissions from
    // default ones.
    std::filesystem::permissions(path, std::filesystem::perms(0640));

    CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "new content", 11), 11);
    // Another reader still sees the old content, because the new bytes are not yet under the
    // target's name.
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(path), "new content");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));

    file = PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "lost", 4), 4);
    // Discarding ends the handle as closing does, but without touching the target.
    PlatformDiscardFile(file);
    EXPECT_EQ(ReadFile(path), "new content");
    // Nothing is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    // A name as long as names get is still written beside itself.
    const std::string longest = dir.Path(std::string(255, 'n'));
    // 255 bytes is the usual limit for a file name on Linux. A temporary named by adding a dot in
    // front and a suffix behind the whole name would exceed it, so the name has to be shortened
    // for the temporary.
    file = PlatformOpenFile(longest.c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "long", 4), 4);
    EXPECT_TRUE(PlatformCloseFile(file));
    EXPECT_EQ(ReadFile(longest), "long");
}

// A child process that starts replacing the file, says so, then waits for a word
// from its parent before it closes the file (or is killed while it waits).
class CChildWriter
{
public:
    // Forks a child that opens the file, writes 100000 bytes and flushes them without closing. The
    // constructor returns after the child has reported, so from then on its temporary is in the
    // folder.
    explicit CChildWriter(const std::string& path)
    {
        int toParent[2], toChild[2];
        EXPECT_EQ(pipe(toParent), 0);
        EXPECT_EQ(pipe(toChild), 0);
        m_Pid = fork();
        if (m_Pid == 0) {
            close(toParent[0]);
            close(toChild[1]);
            CDiskHandle* file = PlatformOpenFile(path.c_str(), EDiskOpenMode::CreateWrite);
            const std::string text(100000, 'w');
            // The flush moves the bytes out of the child's buffer, while the target stays
            // unchanged until the close.
            const bool written = file && PlatformWriteFile(file, text.data(), int32_t(text.size())) == int32_t(text.size()) &&
                                 PlatformFlushFile(file);
            char ready = written ? 'y' : 'n';
            char go = 0;
            // The child blocks in this read until Finish sends a byte, or until Kill ends it.
            const bool told = write(toParent[1], &ready, 1) == 1 && read(toChild[0], &go, 1) == 1;
            // _exit skips the exit handlers and static destructors that the fork copied from the
            // test process. Status 0 needs both the word from the parent and a close without
            // error.
            _exit(told && PlatformCloseFile(file) ? 0 : 1);
        }
        // With the parent's copy of this end closed, the read below returns 0 if the child dies
        // before reporting, instead of waiting forever.
        close(toParent[1]);
        close(toChild[0]);
        m_ToChild = toChild[1];
        char ready = 0;
        EXPECT_EQ(read(toParent[0], &ready, 1), 1);
        EXPECT_EQ(ready, 'y');
        close(toParent[0]);
    }
    ~CChildWriter()
    {
        // Wait sets m_Pid to -1, and kill with -1 would signal every process the caller may
        // signal. A child that was already finished or killed must therefore be skipped here.
        if (m_Pid > 0)
            Kill();
    }

    // True when the child closed its file without error.
    bool Finish()
    {
        const char go = 'g';
        EXPECT_EQ(write(m_ToChild, &go, 1), 1);
        return Wait() == 0;
    }
    void Kill()
    {
        // SIGKILL cannot be caught, so the child gets no chance to remove its temporary.
        kill(m_Pid, SIGKILL);
        Wait();
    }

private:
    // Reaps the child, forgets its pid and closes the pipe, so it may run once for each child. The
    // result is the exit status, or -1 when a signal ended the child.
    int Wait()
    {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        close(m_ToChild);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_Pid = -1;
    int m_ToChild = -1;
};

// The set makes comparisons independent of the order in which the folder is listed;
// directory_iterator leaves out the dot entries.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(DiskFile, LeftoversOfDeadWritersGoWhenTheFolderIsNextWrittenButNotThoseOfLiveOnes)
{
    CTempFolder dir;
    CChildWriter live(dir.Path("live.txt"));
    {
        CChildWriter killed(dir.Path("killed.txt"));
        // Kill also waits for the child, so the writer is certainly gone before the folder is
        // written again.
        killed.Kill();
    }
    const std::set<std::string> whileWriting = NamesIn(dir.Path());
    ASSERT_EQ(whileWriting.size(), 2u) << "a temporary of each writer";
    // Leftovers of earlier runs, and names that only look a little like them.
    for (const char* name : {".stale.txt.zm0000ABCD", "..zm1234ABCD", ".keep.zmXYZ", "keep.txt.zm0000ABCD"})
        WriteFile(dir.Path(name), "old");

    // This write into the same folder is what sets off the clearing.
    CDiskHandle* file = PlatformOpenFile(dir.Path("next.txt").c_str(), EDiskOpenMode::CreateWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformWriteFile(file, "next", 4), 4);
    EXPECT_TRUE(PlatformCloseFile(file));

    // The stale names with a leading dot and ".zm" plus eight hex digits are gone, as is the
    // killed writer's. ".keep.zmXYZ" has a different tail and "keep.txt.zm0000ABCD" no leading
    // dot, so both stay.
    std::set<std::string> expected = {"next.txt", ".keep.zmXYZ", "keep.txt.zm0000ABCD"};
    // The tail of the live writer's temporary is not known beforehand, so its name is taken from
    // the earlier listing by its prefix.
    for (const std::string& name : whileWriting)
        if (name.rfind(".live.txt.zm", 0) == 0)
            expected.insert(name);
    EXPECT_EQ(NamesIn(dir.Path()), expected);
    // The live writer can still close, which shows that its temporary was left whole.
    EXPECT_TRUE(live.Finish());
    EXPECT_EQ(ReadFile(dir.Path("live.txt")), std::string(100000, 'w'));
}

TEST(DiskTemp, TemporaryFilesAreCreatedWithUniqueSafeNames)
{
    CTempFolder dir;
    CStr first, second;
    // The slashes in the prefix become underscores and the dots stay, giving "Game_.._Name". The
    // prefix therefore cannot lead out of the folder.
    ASSERT_TRUE(PlatformCreateTempFile(dir.Path().c_str(), "Game/../Name", first));
    ASSERT_TRUE(PlatformCreateTempFile(dir.Path().c_str(), "Game/../Name", second));
    EXPECT_NE(std::string(first.GetText()), std::string(second.GetText()));
    const std::string name = std::filesystem::path(first.GetText()).filename().string();
    EXPECT_EQ(name.rfind("Game_.._Name", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(std::filesystem::path(first.GetText()).parent_path().string(), dir.Path());
    // The file already exists, empty, when the call returns, so its name is taken from that
    // moment.
    EXPECT_EQ(std::filesystem::file_size(first.GetText()), 0u);
    // Mode 0600 gives access to the owner alone.
    EXPECT_EQ(std::filesystem::status(first.GetText()).permissions(), std::filesystem::perms(0600));
    EXPECT_FALSE(PlatformCreateTempFile(dir.Path("missing").c_str(), "x", first));
}

} // namespace
