// zm-pack: turns an artist's files into a menu's data. Pictures and animations are
// written below a data root folder (the folder that becomes an archive's top, or the
// loose "Molvix/" folder beside the library) as the engine keeps them (the layout is
// in host/PackPictures.h); an archive is a stored zip of a folder, ready for zm-sign.
//
//   zm-pack picture ROOT ITEM IMAGE [OPTION]...
//   zm-pack animation ROOT ITEM IMAGE|FOLDER... [OPTION]...
//   zm-pack archive FOLDER ARCHIVE [--no-check]
//   zm-pack new-game FOLDER --id N --name NAME --channel C --key SECRET_KEY
//   zm-pack script FILE [--no-check]
//   zm-pack check GAME_FOLDER
//   zm-pack classes [DOCUMENT]
//
// IMAGE is a PNG or TGA file; a FOLDER stands for its PNG and TGA files in the order
// of their numbers. A picture, and each frame of an animation, has at most 2,000,000
// pixels (PackPictures.h says why); the frames of an animation all have one size. ITEM
// is the name a form uses, the path below "Resources" without an extension
// ("Pictures/Logo"). Options:
//
//   --hot-spot X,Y     the pixel that stands at a control's position (a pointer's tip)
//   --raw              held as raw pixels, not run-length encoded (tiling textures)
//   --lossy QUALITY    a JPEG master of that quality (1-100) when clearly smaller
//   --set "KEY=VALUE"  a property of the picture (CStandAloneFrame) or animation
//                      (CSequence), as its property file writes it
//
// An archive holds every file below FOLDER but those whose name starts with '.', named
// relative to FOLDER, each with its modification time (a changed picture gets a new
// cache on the player's disk); a symbolic link, or anything else that is neither a file
// nor a folder, is refused. A script holds one command per line without "zm-pack",
// arguments separated by blanks, in double quotes when they hold blanks; '#' starts a
// comment line; relative paths are taken from the script's folder. "classes" writes
// the reference of every class a menu's files can name, as Markdown; with DOCUMENT,
// it replaces that document's generated section. "new-game" makes a game folder that
// runs as it is (host/PackNewGame.h). "check" loads a game folder as its sessions would
// and prints every problem as "FILE:LINE: error|warning: message" (host/GameCheck.h);
// "archive" checks the game folder it writes into (an archive written elsewhere is
// checked on its own), unless --no-check is given, which a script passes on to its
// archives. Exit status 0 on success, 1 for a bad command line (named, with the usage
// of its command), 2 when a step fails or the check finds an error.

#include "host/ClassReference.h"
#include "host/GameCheck.h"
#include "host/PackNewGame.h"
#include "host/PackPictures.h"
#include "host/StoredArchive.h"
#include "host/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: zm-pack picture ROOT ITEM IMAGE [--hot-spot X,Y] [--raw] [--lossy QUALITY] [--set KEY=VALUE]...\n"
    "       zm-pack animation ROOT ITEM IMAGE|FOLDER... [--hot-spot X,Y] [--raw] [--lossy QUALITY] [--set KEY=VALUE]...\n"
    "       zm-pack archive FOLDER ARCHIVE [--no-check]\n"
    "       zm-pack new-game FOLDER --id N --name NAME --channel C --key SECRET_KEY\n"
    "       zm-pack script FILE [--no-check]\n"
    "       zm-pack check GAME_FOLDER\n"
    "       zm-pack classes [DOCUMENT]\n";

constexpr int kBadCommandLine = 1;
constexpr int kFailed = 2;

int Usage()
{
    std::fputs(kUsage, stderr);
    return kBadCommandLine;
}

// The usage line of one command, as the usage gives it.
std::string UsageOf(const std::string& command)
{
    const std::string usage = kUsage;
    const size_t at = usage.find("zm-pack " + command + " ");
    const size_t alone = usage.find("zm-pack " + command + "\n");
    const size_t start = std::min(at, alone);
    if (start == std::string::npos)
        return "";
    return "usage: " + usage.substr(start, usage.find('\n', start) - start) + "\n";
}

// A bad command line: what is wrong, then the usage of that command only.
int BadCommandLine(const std::string& command, const std::string& text)
{
    std::fprintf(stderr, "zm-pack: %s\n%s", text.c_str(), UsageOf(command).c_str());
    return kBadCommandLine;
}

// A command given too few or too many arguments.
int WrongCount(const std::string& command, const std::string& wanted, size_t given)
{
    return BadCommandLine(command, command + " takes " + wanted + ", not " + std::to_string(given) +
                                       (given == 1 ? " argument" : " arguments"));
}

// The commands the usage lists, for naming them.
std::string CommandList()
{
    std::string list;
    const std::string usage = kUsage;
    for (size_t at = usage.find("zm-pack "); at != std::string::npos; at = usage.find("zm-pack ", at + 1)) {
        const size_t start = at + 8;
        list += (list.empty() ? "" : ", ") + usage.substr(start, usage.find_first_of(" \n", start) - start);
    }
    return list;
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

// The arguments that are not options, and the options; false with what is wrong.
bool ParseOptions(const std::vector<std::string>& args, std::vector<std::string>& positional, CPackOptions& options,
                  std::string& problem)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--hot-spot" || arg == "--lossy" || arg == "--set";
        if (takesValue && i + 1 == args.size()) {
            problem = arg + " needs a value";
            return false;
        }
        const std::string value = takesValue ? args[++i] : "";
        if (arg == "--hot-spot") {
            options.m_HasHotSpot = ParsePoint(value, options.m_HotSpotX, options.m_HotSpotY);
            if (!options.m_HasHotSpot) {
                problem = "--hot-spot takes X,Y (two whole numbers from -32768 to 32767), not \"" + value + "\"";
                return false;
            }
        } else if (arg == "--raw") {
            options.m_Raw = true;
        } else if (arg == "--lossy") {
            char* end = nullptr;
            const long quality = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || quality < 1 || quality > 100) {
                problem = "--lossy takes a quality from 1 to 100, not \"" + value + "\"";
                return false;
            }
            options.m_LossyQuality = int32_t(quality);
        } else if (arg == "--set") {
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                problem = "--set takes KEY=VALUE, not \"" + value + "\"";
                return false;
            }
            options.m_Settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            problem = "unknown option " + arg;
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
    std::string problem;
    if (!ParseOptions(args, positional, options, problem))
        return BadCommandLine("picture", problem);
    if (positional.size() != 3)
        return WrongCount("picture", "ROOT, ITEM and IMAGE", positional.size());
    std::string error;
    if (!PackPicture(positional[0], positional[1], positional[2], options, &error))
        return Fail(error);
    return 0;
}

int Animation(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    CPackOptions options;
    std::string problem;
    if (!ParseOptions(args, positional, options, problem))
        return BadCommandLine("animation", problem);
    if (positional.size() < 3)
        return WrongCount("animation", "ROOT, ITEM and at least one IMAGE or FOLDER", positional.size());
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

// A script's --no-check holds for every archive it makes.
bool g_NoCheck = false;

// The arguments without --no-check, which sets the flag.
std::vector<std::string> TakeNoCheck(const std::vector<std::string>& args, bool& noCheck)
{
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        if (arg == "--no-check")
            noCheck = true;
        else
            rest.push_back(arg);
    }
    return rest;
}

// Prints the check's problems; the status of a failed step when it found an error.
int PrintCheck(const CCheckResult& result, const std::string& what)
{
    if (!result.m_Ran)
        return Fail("cannot check " + what + ": " + result.m_Failure);
    for (const CCheckProblem& problem : result.m_Problems)
        std::printf("%s\n", FormatCheckProblem(problem).c_str());
    std::fflush(stdout);
    const size_t errors = result.CountOf(ECheckSeverity::Error);
    const size_t warnings = result.CountOf(ECheckSeverity::Warning);
    std::fprintf(stderr, "zm-pack: %s: %zu error%s, %zu warning%s\n", what.c_str(), errors, errors == 1 ? "" : "s",
                 warnings, warnings == 1 ? "" : "s");
    return errors ? kFailed : 0;
}

int Check(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return WrongCount("check", "one GAME_FOLDER", args.size());
    return PrintCheck(CheckGameFolder(args[0]), args[0]);
}

int Archive(const std::vector<std::string>& given)
{
    bool noCheck = g_NoCheck;
    const std::vector<std::string> args = TakeNoCheck(given, noCheck);
    if (args.size() != 2)
        return WrongCount("archive", "FOLDER and ARCHIVE", args.size());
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
        // A link would put what it leads to, which may lie anywhere, into the archive.
        if (it->is_symlink(failed))
            return Fail(it->path().string() +
                        " is a symbolic link: an archive holds only files and folders themselves (copy the file in "
                        "its place)");
        if (it->is_directory(failed))
            continue;
        CArchiveMember member;
        member.m_Name = relative.generic_string();
        int64_t modified = 0;
        std::string problem;
        if (!ReadWholeFile(it->path().string(), member.m_Contents, &problem, ELinks::Refuse, &modified))
            return Fail(problem);
        member.m_FileTime = FileTimeOfUnixTime(modified);
        members.push_back(std::move(member));
    }
    if (failed)
        return Fail("cannot list " + args[0]);
    std::sort(members.begin(), members.end(),
              [](const CArchiveMember& a, const CArchiveMember& b) { return a.m_Name < b.m_Name; });
    if (!WriteStoredArchive(args[1], members))
        return Fail("cannot write " + args[1]);
    std::printf("%s: %zu files\n", args[1].c_str(), members.size());
    if (noCheck)
        return 0;
    // What a session of the game would load with the new archive, or the archive alone.
    fs::path target = fs::path(args[1]).parent_path();
    if (target.empty())
        target = fs::path(".");
    if (IsGameFolder(target.string()))
        return PrintCheck(CheckGameFolder(target.string()), target.string());
    return PrintCheck(CheckArchive(args[1]), args[1]);
}

int Classes(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fputs((WriteClassReference() + "\n").c_str(), stdout);
        return 0;
    }
    if (args.size() != 1)
        return WrongCount("classes", "at most one DOCUMENT", args.size());
    std::string document, updated, problem;
    if (!ReadWholeFile(args[0], document, &problem))
        return Fail(problem);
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

int Script(const std::vector<std::string>& given, int depth)
{
    const std::vector<std::string> args = TakeNoCheck(given, g_NoCheck);
    if (args.size() != 1)
        return WrongCount("script", "one FILE", args.size());
    std::string text, problem;
    if (!ReadWholeFile(args[0], text, &problem))
        return Fail(problem);
    std::istringstream in(text);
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
    if (command == "check")
        return Check(args);
    // A script may not run scripts: no loop of scripts can run away.
    if (command == "script" && depth == 0)
        return Script(args, depth);
    if (command == "script")
        return BadCommandLine("script", "a script cannot run another script");
    return BadCommandLine(command, "unknown command \"" + command + "\" (the commands are " + CommandList() + ")");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    return Run(argv[1], std::vector<std::string>(argv + 2, argv + argc), 0);
}
