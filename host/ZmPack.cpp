// zm-pack: turns an artist's files into a menu's data. Pictures and animations are
// written below a data root folder (the folder that becomes an archive's top, or the
// loose "Molvix/" folder beside the library) as the engine keeps them (the layout is
// in host/PackPictures.h); an archive is a stored zip of a folder, ready for zm-sign.
//
//   zm-pack picture ROOT ITEM IMAGE [OPTION]...
//   zm-pack animation ROOT ITEM IMAGE|FOLDER... [OPTION]...
//   zm-pack archive FOLDER ARCHIVE
//   zm-pack new-game FOLDER --id N --name NAME --channel C --key SECRET_KEY
//   zm-pack script FILE
//   zm-pack classes [DOCUMENT]
//
// IMAGE is a PNG or TGA file; a FOLDER stands for its PNG and TGA files in the order
// of their numbers. ITEM is the name a form uses, the path below "Resources" without
// an extension ("Pictures/Logo"). Options:
//
//   --hot-spot X,Y     the pixel that stands at a control's position (a pointer's tip)
//   --raw              held as raw pixels, not run-length encoded (tiling textures)
//   --lossy QUALITY    a JPEG master of that quality (1-100) when clearly smaller
//   --set "KEY=VALUE"  a property of the picture (CStandAloneFrame) or animation
//                      (CSequence), as its property file writes it
//
// An archive holds every file below FOLDER but those whose name starts with '.', named
// relative to FOLDER, each with its modification time (a changed picture gets a new
// cache on the player's disk). A script holds one command per line without "zm-pack",
// arguments separated by blanks, in double quotes when they hold blanks; '#' starts a
// comment line; relative paths are taken from the script's folder. "classes" writes
// the reference of every class a menu's files can name, as Markdown; with DOCUMENT,
// it replaces that document's generated section. "new-game" makes a game folder that runs
// as it is (host/PackNewGame.h). Exit status 0 on success, 1 for a
// bad command line, 2 when a step fails.

#include "host/ClassReference.h"
#include "host/PackNewGame.h"
#include "host/PackPictures.h"
#include "host/StoredArchive.h"
#include "host/WholeFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: zm-pack picture ROOT ITEM IMAGE [--hot-spot X,Y] [--raw] [--lossy QUALITY] [--set KEY=VALUE]...\n"
    "       zm-pack animation ROOT ITEM IMAGE|FOLDER... [--hot-spot X,Y] [--raw] [--lossy QUALITY] [--set KEY=VALUE]...\n"
    "       zm-pack archive FOLDER ARCHIVE\n"
    "       zm-pack new-game FOLDER --id N --name NAME --channel C --key SECRET_KEY\n"
    "       zm-pack script FILE\n"
    "       zm-pack classes [DOCUMENT]\n";

constexpr int kBadCommandLine = 1;
constexpr int kFailed = 2;

int Usage()
{
    std::fputs(kUsage, stderr);
    return kBadCommandLine;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "zm-pack: %s\n", text.c_str());
    return kFailed;
}

bool ParsePoint(const std::string& text, int32_t& x, int32_t& y)
{
    char* end = nullptr;
    const long first = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ',')
        return false;
    const char* second = end + 1;
    const long other = std::strtol(second, &end, 10);
    if (end == second || *end || first < -32768 || first > 32767 || other < -32768 || other > 32767)
        return false;
    x = int32_t(first);
    y = int32_t(other);
    return true;
}

// The arguments that are not options, and the options.
bool ParseOptions(const std::vector<std::string>& args, std::vector<std::string>& positional, CPackOptions& options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--hot-spot" && hasValue) {
            options.m_HasHotSpot = ParsePoint(args[++i], options.m_HotSpotX, options.m_HotSpotY);
            if (!options.m_HasHotSpot)
                return false;
        } else if (arg == "--raw") {
            options.m_Raw = true;
        } else if (arg == "--lossy" && hasValue) {
            char* end = nullptr;
            const long quality = std::strtol(args[++i].c_str(), &end, 10);
            if (*end || quality < 1 || quality > 100)
                return false;
            options.m_LossyQuality = int32_t(quality);
        } else if (arg == "--set" && hasValue) {
            const std::string& line = args[++i];
            const size_t equals = line.find('=');
            if (equals == std::string::npos || equals == 0)
                return false;
            options.m_Settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    return true;
}

int Picture(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    CPackOptions options;
    if (!ParseOptions(args, positional, options) || positional.size() != 3)
        return Usage();
    std::string error;
    if (!PackPicture(positional[0], positional[1], positional[2], options, &error))
        return Fail(error);
    return 0;
}

int Animation(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    CPackOptions options;
    if (!ParseOptions(args, positional, options) || positional.size() < 3)
        return Usage();
    const std::vector<std::string> files =
        ListAnimationFiles(std::vector<std::string>(positional.begin() + 2, positional.end()));
    std::string error;
    if (!PackAnimation(positional[0], positional[1], files, options, &error))
        return Fail(error);
    return 0;
}

bool IsHidden(const fs::path& relative)
{
    return std::any_of(relative.begin(), relative.end(),
                       [](const fs::path& part) { return !part.empty() && part.string()[0] == '.'; });
}

int Archive(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage();
    const fs::path folder = args[0];
    std::error_code failed;
    if (!fs::is_directory(folder, failed))
        return Fail(args[0] + " is not a folder");
    std::vector<CArchiveMember> members;
    for (fs::recursive_directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        const fs::path relative = it->path().lexically_relative(folder);
        if (IsHidden(relative)) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        CArchiveMember member;
        member.m_Name = relative.generic_string();
        struct stat status = {};
        if (!ReadWholeFile(it->path().string(), member.m_Contents) || stat(it->path().c_str(), &status) != 0)
            return Fail("cannot read " + it->path().string());
        member.m_FileTime = FileTimeOfUnixTime(status.st_mtime);
        members.push_back(std::move(member));
    }
    if (failed)
        return Fail("cannot list " + args[0]);
    std::sort(members.begin(), members.end(),
              [](const CArchiveMember& a, const CArchiveMember& b) { return a.m_Name < b.m_Name; });
    if (!WriteStoredArchive(args[1], members))
        return Fail("cannot write " + args[1]);
    std::printf("%s: %zu files\n", args[1].c_str(), members.size());
    return 0;
}

int Classes(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fputs((WriteClassReference() + "\n").c_str(), stdout);
        return 0;
    }
    if (args.size() != 1)
        return Usage();
    std::string document, updated;
    if (!ReadWholeFile(args[0], document))
        return Fail("cannot read " + args[0]);
    if (!ReplaceClassReference(document, &updated))
        return Fail(args[0] + " has no line \"" + kClassReferenceBegin + "\" followed by \"" + kClassReferenceEnd +
                    "\"");
    if (!ReplaceWholeFile(args[0], updated))
        return Fail("cannot replace " + args[0]);
    return 0;
}

int Run(const std::string& command, const std::vector<std::string>& args, int depth);

// A line's arguments: blanks separate them; double quotes hold blanks.
bool SplitLine(const std::string& line, std::vector<std::string>& words)
{
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t' || c == '\r') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return !quoted;
}

int Script(const std::vector<std::string>& args, int depth)
{
    if (args.size() != 1)
        return Usage();
    std::ifstream in(args[0]);
    if (!in)
        return Fail("cannot read " + args[0]);
    // Relative paths of the script are its folder's.
    std::error_code failed;
    const fs::path before = fs::current_path(failed);
    const fs::path folder = fs::absolute(args[0], failed).parent_path();
    fs::current_path(folder, failed);
    if (failed)
        return Fail("cannot enter " + folder.string());
    int status = 0;
    int number = 0;
    for (std::string line; status == 0 && std::getline(in, line);) {
        ++number;
        std::vector<std::string> words;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (!SplitLine(line, words) || words.empty()) {
            status = Fail(args[0] + ", line " + std::to_string(number) + ": an unclosed quote");
            break;
        }
        status = Run(words[0], std::vector<std::string>(words.begin() + 1, words.end()), depth + 1);
        if (status != 0)
            std::fprintf(stderr, "zm-pack: %s, line %d\n", args[0].c_str(), number);
    }
    fs::current_path(before, failed);
    return status;
}

int Run(const std::string& command, const std::vector<std::string>& args, int depth)
{
    if (command == "picture")
        return Picture(args);
    if (command == "animation")
        return Animation(args);
    if (command == "archive")
        return Archive(args);
    if (command == "new-game")
        return PackNewGame(args);
    if (command == "classes")
        return Classes(args);
    // A script may not run scripts: no loop of scripts can run away.
    if (command == "script" && depth == 0)
        return Script(args, depth);
    return Usage();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    return Run(argv[1], std::vector<std::string>(argv + 2, argv + argc), 0);
}
