/*
 * Creates the folder of a new game: copies of the library, its HTTP module and the starter data,
 * two generated archives, the public key and the signatures of three data sets. PackNewGame runs
 * the stages in order: parse the arguments, find the inputs and read the secret key, take the
 * folder, then fill and sign it. Each stage returns false with its reason in a problem string,
 * which becomes one line on standard error and the exit code. Once the folder has been taken, a
 * failure also undoes what was written there.
 */
#include "host/PackNewGame.h"

#include "host/GameFolder.h"
#include "host/ReleaseSigning.h"
#include "host/StoredArchive.h"
#include "host/WholeFile.h"
#include "platform/ProcessPaths.h"
#include "runtime/strings/Str.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] = "usage: zm-pack new-game FOLDER --id N --name NAME --channel C --key SECRET_KEY\n";
constexpr int kBadCommandLine = 1;
constexpr int kFailed = 2;

constexpr const char* kLibraryName = kGameLibrarySoname;
constexpr const char* kModuleName = kGameInternetModule;
constexpr char kStarterArchive[] = "Molvix.dat";
constexpr char kKeyFileName[] = "ZelmorantMolvix.pubkey";
// The first version of the game's and of the channel's data sets.
constexpr int32_t kFirstVersion = 1;

// Where an install and a build tree keep the library and the starter data, from the
// folder of zm-pack (both set by the build).
const char* const kLibraryFolders[] = {ZM_INSTALL_LIB_FROM_BIN, ZM_BUILD_LIB_FROM_BIN};
// The order matters in both tables: the installed place is tried first and the build tree only if
// the file is not there.
const char* const kStarterFolders[] = {ZM_INSTALL_DATA_FROM_BIN, ZM_BUILD_DATA_FROM_BIN};

struct CNewGame
{
    std::string m_Folder;
    int32_t m_Id = 0;
    std::string m_Name;
    int32_t m_Channel = 0;
    std::string m_KeyPath;
};

int BadCommandLine(const std::string& problem)
{
    std::fprintf(stderr, "zm-pack new-game: %s\n%s", problem.c_str(), kUsage);
    return kBadCommandLine;
}

int Fail(const std::string& problem)
{
    std::fprintf(stderr, "zm-pack new-game: %s\n", problem.c_str());
    return kFailed;
}

bool ParseNumber(const std::string& text, int32_t& value)
{
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // No look at errno is needed: strtoll returns its own extreme value on overflow, and that lies
    // outside the 32-bit range. On failure the caller's value is left alone.
    if (text.empty() || *end || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

// A name goes into property files, one value a line.
bool IsGameName(const std::string& name)
{
    if (name.empty())
        return false;
    // The cast keeps the bytes of UTF-8 text, 0x80 and above, from counting as negative and so as
    // control characters.
    for (const char c : name)
        if (uint8_t(c) < 32 || c == 127)
            return false;
    return true;
}

bool ParseArguments(const std::vector<std::string>& args, CNewGame& game, std::string& problem)
{
    // Zero and negative numbers are accepted for both, so no value of the fields could mean "not
    // given". The text fields need no flag, since an empty one counts as missing.
    bool hasId = false, hasChannel = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool isOption = arg == "--id" || arg == "--name" || arg == "--channel" || arg == "--key";
        // Checked once for the four options, which keeps each ++i below inside the list. The next
        // argument is taken as the value whatever it looks like: "--name --id" gives the name
        // "--id".
        if (isOption && i + 1 >= args.size()) {
            problem = arg + " needs a value";
            return false;
        }
        if (arg == "--id") {
            // An option given twice is not an error; the later value replaces the earlier one.
            hasId = ParseNumber(args[++i], game.m_Id);
            if (!hasId) {
                problem = "--id takes a number, not \"" + args[i] + "\"";
                return false;
            }
        } else if (arg == "--channel") {
            hasChannel = ParseNumber(args[++i], game.m_Channel);
            if (!hasChannel) {
                problem = "--channel takes a number, not \"" + args[i] + "\"";
                return false;
            }
        } else if (arg == "--name") {
            game.m_Name = args[++i];
            if (!IsGameName(game.m_Name)) {
                problem = "--name takes a name on one line, without control characters";
                return false;
            }
        } else if (arg == "--key") {
            game.m_KeyPath = args[++i];
        } else if (arg.compare(0, 2, "--") == 0) {
            problem = "unknown option " + arg;
            return false;
        } else if (game.m_Folder.empty()) {
            game.m_Folder = arg;
        } else {
            problem = "one FOLDER only: \"" + arg + "\" is another";
            return false;
        }
    }
    const std::pair<bool, const char*> needed[] = {
        {!game.m_Folder.empty(), "FOLDER"}, {hasId, "--id N"},           {!game.m_Name.empty(), "--name NAME"},
        {hasChannel, "--channel C"},        {!game.m_KeyPath.empty(), "--key SECRET_KEY"},
    };
    // Only the first gap is reported, in the order of the table and not of the command line.
    for (const auto& [given, what] : needed)
        if (!given) {
            problem = std::string("missing ") + what;
            return false;
        }
    return true;
}

// The first of the folders, taken from zm-pack's own folder, that holds the file.
bool FindBesideTool(const char* const* folders, size_t count, const char* file, const char* what, fs::path& found,
                    std::string& problem)
{
    CStr executable;
    if (!PlatformGetExecutablePath(&executable)) {
        problem = "cannot tell where zm-pack is, so not where " + std::string(what) + " is";
        return false;
    }
    const fs::path tool = fs::path(executable.GetText()).parent_path();
    std::string looked;
    for (size_t i = 0; i < count; ++i) {
        // The table's paths are relative to the tool's folder, not to the current one. With the
        // tool in /opt/zm/bin, an entry "../lib" would become /opt/zm/lib.
        const fs::path folder = (tool / folders[i]).lexically_normal();
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be examined is
        // passed over like one without the file.
        if (fs::is_regular_file(folder / file, error)) {
            found = folder / file;
            return true;
        }
        // Keeps a folder from being listed twice in the error text when two entries lead to the
        // same place.
        if (looked.find(folder.string()) == std::string::npos)
            looked += (looked.empty() ? "" : ", ") + folder.string();
    }
    problem = std::string("no ") + what + " " + file + " beside zm-pack (looked in " + looked + ")";
    return false;
}

// FOLDER is new or empty; true when it was made here.
bool TakeFolder(const fs::path& folder, bool& made, std::string& problem)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) {
            problem = folder.string() + " exists and is not a folder";
            return false;
        }
        // is_empty gives false when it fails, so a folder that cannot be read is refused too.
        if (!fs::is_empty(folder, error) || error) {
            problem = folder.string() + " exists and is not empty";
            return false;
        }
        made = false;
        return true;
    }
    // Makes the last level only; the parent folder must already exist.
    if (!fs::create_directory(folder, error)) {
        problem = "cannot make the folder " + folder.string() + ": " + error.message();
        return false;
    }
    made = true;
    return true;
}

// Undoes a failed run: the folder it made, or what it wrote into an empty one.
void GiveBackFolder(const fs::path& folder, bool made)
{
    std::error_code error;
    // A folder made by this run goes completely, while one that was there before stays and loses
    // only its contents. Deleting all of them relies on TakeFolder having accepted the folder only
    // when it was empty, so this must not be called for a folder it refused.
    if (made) {
        fs::remove_all(folder, error);
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        fs::remove_all(entry.path(), error);
}

// Holds the whole file in memory and gives the copy the stated mode instead of the source's, so
// the result does not depend on how the tool's own files were installed.
bool CopyWholeFile(const fs::path& from, const fs::path& to, mode_t mode, std::string& problem)
{
    std::string contents;
    if (!ReadWholeFile(from.string(), contents)) {
        problem = "cannot read " + from.string();
        return false;
    }
    if (!ReplaceWholeFile(to.string(), contents, mode)) {
        problem = "cannot write " + to.string();
        return false;
    }
    return true;
}

// The version record of a data set, a property file as the engine writes one (CR LF).
std::string VersionRecord(const std::string& info)
{
    return "CAssetVersionInfo\r\n{\r\n\tVersion Number=" + std::to_string(kFirstVersion) + "\r\n\tInfo String=" + info +
           "\r\n}\r\n";
}

// The name is inserted without escaping. IsGameName has ruled out line breaks, which would
// otherwise end the value and let the rest of the name be read as further properties.
std::string GameTitleList(const std::string& name)
{
    return "CNameValuePairList\r\n{\r\n\tName Value Pair List=Array\r\n\t{\r\n\t\tItem Count=1\r\n"
           "\t\tName Value Pair=CNameValuePair\r\n\t\t{\r\n\t\t\tName=Game Title\r\n\t\t\tValue=" +
           name + "\r\n\t\t}\r\n\t}\r\n}\r\n";
}

bool WriteArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  std::string& problem)
{
    // Taken once, so all members of an archive carry the same time.
    const uint64_t now = FileTimeOfUnixTime(std::time(nullptr));
    std::vector<CArchiveMember> members;
    for (const auto& [name, contents] : entries)
        members.push_back({name, contents, now});
    if (!WriteStoredArchive(path.string(), members)) {
        problem = "cannot write " + path.string();
        return false;
    }
    return true;
}

// One data set and the files its signature covers, given by their bare names in the game's folder.
struct CReleaseSet
{
    const char* m_DataSet;
    std::vector<std::string> m_Files;
};

// Signs each set and checks it as a game will, with the key the folder gets.
bool SignSets(const CNewGame& game, const uint8_t secretKey[kUpdateSecretKeyBytes],
              const uint8_t publicKey[kUpdatePublicKeyBytes], std::string& report, std::string& problem)
{
    // Each file listed here must be one that MakeFolder has already put in the folder under the
    // same name.
    const CReleaseSet sets[] = {
        {"Molvix", {kLibraryName, kStarterArchive}},
        {"Application", {"Application.dat"}},
        {"Channel", {"Channel.dat"}},
    };
    for (const CReleaseSet& set : sets) {
        int32_t version = 0;
        CVerifiedSet verified;
        if (!SignReleaseSet(secretKey, game.m_Folder, set.m_DataSet, true, version, set.m_Files, problem))
            return false;
        // Checked straight after signing with the public key that goes into the folder, so a
        // secret key whose halves do not fit together fails here and not later in a game.
        if (!VerifyReleaseSet(publicKey, game.m_Folder, set.m_DataSet, verified, problem)) {
            problem = "the key " + game.m_KeyPath + " signs what it does not verify (" + problem + "): a damaged key";
            return false;
        }
        // Collected and not printed at once, because the folder is withdrawn if a later set fails;
        // PackNewGame prints the report only on success.
        report += "signed " + std::string(set.m_DataSet) + " version " + std::to_string(version) + ": " +
                  std::to_string(set.m_Files.size()) + " files\n";
    }
    return true;
}

bool MakeFolder(const CNewGame& game, const fs::path& library, const fs::path& module, const fs::path& starter,
                const uint8_t secretKey[kUpdateSecretKeyBytes], std::string& report, std::string& problem)
{
    uint8_t publicKey[kUpdatePublicKeyBytes];
    // Derived from the secret key, so the user supplies one key file and the folder's public key
    // belongs to the signatures.
    if (!UpdatePublicKeyOf(secretKey, publicKey)) {
        problem = "no public key of the key " + game.m_KeyPath;
        return false;
    }
    const fs::path folder = game.m_Folder;
    // For the name "Demo" with id 7 and channel 3, the version records carry "Demo (game 7)" and
    // "Channel 3".
    const std::string title = game.m_Name + " (game " + std::to_string(game.m_Id) + ")";
    const std::string channel = "Channel " + std::to_string(game.m_Channel);
    // The chain stops at the first step that fails, and that step has set the problem. The library
    // and module are made executable, the starter data is not.
    if (!CopyWholeFile(library, folder / kLibraryName, 0755, problem) ||
        !CopyWholeFile(module, folder / kModuleName, 0755, problem) ||
        !CopyWholeFile(starter, folder / kStarterArchive, 0644, problem) ||
        !WriteArchive(folder / "Application.dat",
                      {{"Resources/Application.nameval.txt", GameTitleList(game.m_Name)},
                       {"Resources/Application.version.txt", VersionRecord(title)}},
                      problem) ||
        !WriteArchive(folder / "Channel.dat", {{"Resources/Channel.version.txt", VersionRecord(channel)}}, problem))
        return false;
    if (!ReplaceWholeFile((folder / kKeyFileName).string(), UpdateHexText(publicKey, kUpdatePublicKeyBytes))) {
        problem = "cannot write " + (folder / kKeyFileName).string();
        return false;
    }
    // Signing comes last because it needs the files in place with their final contents.
    return SignSets(game, secretKey, publicKey, report, problem);
}

} // namespace

int PackNewGame(const std::vector<std::string>& args)
{
    CNewGame game;
    std::string problem;
    if (!ParseArguments(args, game, problem))
        return BadCommandLine(problem);

    // Everything it takes is found before the folder is touched.
    fs::path library, module, starter;
    if (!FindBesideTool(kLibraryFolders, std::size(kLibraryFolders), kLibraryName, "library", library, problem) ||
        !FindBesideTool(kLibraryFolders, std::size(kLibraryFolders), kModuleName, "HTTP module", module, problem) ||
        !FindBesideTool(kStarterFolders, std::size(kStarterFolders), kStarterArchive, "starter product data", starter,
                        problem))
        return Fail(problem);
    uint8_t secretKey[kUpdateSecretKeyBytes];
    std::string keyProblem;
    // Read before the folder is taken, so a missing or malformed key file leaves nothing to undo.
    if (!ReadUpdateHexFile(game.m_KeyPath, secretKey, kUpdateSecretKeyBytes, "secret key", keyProblem))
        return Fail(keyProblem + " (zm-sign keygen makes one)");

    bool made = false;
    // Returns without GiveBackFolder on purpose: a refused folder may hold somebody's files, and
    // with made still false that call would delete them.
    if (!TakeFolder(game.m_Folder, made, problem))
        return Fail(problem);
    std::string report;
    // From here the folder belongs to this run, so any failure, even in the last signature, gives
    // it back before the error is reported.
    if (!MakeFolder(game, library, module, starter, secretKey, report, problem)) {
        GiveBackFolder(game.m_Folder, made);
        return Fail(problem);
    }
    std::printf("%s: the game %d \"%s\" of channel %d\n%s", game.m_Folder.c_str(), int(game.m_Id), game.m_Name.c_str(),
                int(game.m_Channel), report.c_str());
    return 0;
}
