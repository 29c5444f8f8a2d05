// zm-preview: a game folder's menu as the game shows it, started again whenever a
// file below the game folder changes, for the artist who makes it (Preview.h).
//
//   zm-preview GAME_FOLDER --menu purchase|referral [--size WxH] [--mode 0..4]
//              [--price PRICE] [--id ID] [--name NAME] [--channel ID]
//              [--png FILE --frames N [--watch]]
//
// The menu is shown in a window of --size (1024x768 by default) drawn in buffer mode
// --mode (4, 32-bit, by default) for the game --id (0) named --name (the game
// folder's name) of channel --channel (0) at --price (19.95). With --png it runs
// without a window: after each start it draws N frames and writes them to FILE, then
// ends, or with --watch goes on and writes FILE again after each change. Standard
// output has one line for each PNG file written ("Written: FILE") and for each
// content error ("Content error: HEADING", its lines below it, indented), and in a
// window one for each menu shown ("Shown: ...").
//
// Exit status: 0 when the window was closed or the PNG file written, 1 for a bad
// command line, 2 for a content error without a window or --watch, 3 when the
// preview could not run (no temporary folder, watch, window or PNG file).

#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/Preview.h"
#include "host/WorkerSession.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kBadCommandLine = 1;

void PrintUsage()
{
    std::fprintf(stderr, "usage: zm-preview GAME_FOLDER --menu purchase|referral [--size WxH] [--mode 0..4]\n"
                         "                  [--price PRICE] [--id ID] [--name NAME] [--channel ID]\n"
                         "                  [--png FILE --frames N [--watch]]\n");
}

bool Refuse(const std::string& text)
{
    std::fprintf(stderr, "zm-preview: %s\n", text.c_str());
    return false;
}

// Whether the path lies in the folder or below it (both made absolute, links resolved
// as far as they exist).
bool IsBelow(const std::string& path, const std::string& folder)
{
    std::error_code failed;
    const fs::path inside = fs::weakly_canonical(fs::absolute(path, failed), failed);
    const fs::path top = fs::weakly_canonical(fs::absolute(folder, failed), failed);
    const std::string text = inside.string();
    const std::string prefix = top.string();
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
           (prefix.back() == '/' || text[prefix.size()] == '/');
}

bool ParseOptions(int argc, char** argv, CPreviewOptions* options)
{
    bool hasMenu = false;
    bool hasFrames = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--watch") == 0) {
            options->m_Watch = true;
            continue;
        }
        if (std::strncmp(option, "--", 2) != 0) {
            if (!options->m_GameFolder.empty())
                return Refuse(std::string("one game folder only: ") + option);
            options->m_GameFolder = option;
            continue;
        }
        if (i + 1 >= argc)
            return Refuse(std::string(option) + " needs a value");
        const char* value = argv[++i];
        bool ok = true;
        if (std::strcmp(option, "--menu") == 0)
            ok = hasMenu = ParseMenu(value, &options->m_Session.m_MenuType);
        else if (std::strcmp(option, "--size") == 0)
            ok = ParseSize(value, &options->m_Session.m_Width, &options->m_Session.m_Height);
        else if (std::strcmp(option, "--mode") == 0)
            ok = ParseMode(value, &options->m_Session.m_Mode);
        else if (std::strcmp(option, "--price") == 0)
            ok = ParseFloat(value, &options->m_Session.m_Price);
        else if (std::strcmp(option, "--id") == 0)
            ok = ParseInt(value, &options->m_Session.m_ApplicationId);
        else if (std::strcmp(option, "--name") == 0)
            options->m_Session.m_Name = value;
        else if (std::strcmp(option, "--channel") == 0)
            ok = ParseInt(value, &options->m_Session.m_Channel);
        else if (std::strcmp(option, "--png") == 0)
            options->m_Png = value;
        else if (std::strcmp(option, "--frames") == 0)
            ok = hasFrames = ParseIntIn(value, 1, 1000000, &options->m_Frames);
        else
            return Refuse(std::string("unknown option ") + option);
        if (!ok)
            return Refuse(std::string("bad value for ") + option + ": " + value);
    }
    if (options->m_GameFolder.empty())
        return Refuse("no game folder given");
    if (!hasMenu)
        return Refuse("--menu purchase or --menu referral is needed");
    if (options->m_Png.empty() != !hasFrames)
        return Refuse("--png and --frames go together");
    if (options->m_Watch && options->m_Png.empty())
        return Refuse("--watch is for --png (a window always watches)");
    // The preview's own writes must not look like the artist's changes.
    if (!options->m_Png.empty() && IsBelow(options->m_Png, options->m_GameFolder))
        return Refuse("the PNG file " + options->m_Png + " must not lie below the game folder");
    if (options->m_Png.empty() && !CHostWindow::IsAvailable())
        return Refuse("this zm-preview was built without SDL2, so it has no window: use --png FILE --frames N");
    if (options->m_Session.m_Name.empty()) {
        std::error_code failed;
        fs::path folder = fs::absolute(options->m_GameFolder, failed).lexically_normal();
        if (!folder.has_filename())
            folder = folder.parent_path();
        options->m_Session.m_Name = folder.filename().string();
    }
    return true;
}

// This program's file, started again as the session worker; zm-pack is beside it.
std::string OwnProgram(const char* argv0)
{
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return failed ? fs::absolute(argv0, failed).string() : self.string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kWorkerFlag) == 0) {
        CWorkerSpec spec;
        if (!ParseWorkerArguments(std::vector<std::string>(argv + 2, argv + argc), &spec))
            return kBadCommandLine;
        return RunWorkerSession(spec);
    }
    CPreviewOptions options;
    if (!ParseOptions(argc, argv, &options)) {
        PrintUsage();
        return kBadCommandLine;
    }
    return int(RunPreview(options, OwnProgram(argv[0])));
}
