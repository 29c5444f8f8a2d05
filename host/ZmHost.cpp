// zm-host: a game's side of the library. It loads libZelmorantMolvix.so from an install
// folder by name, as a game does, initialises it with an identity from the command
// line, prints the version, the last error (after a failed initialisation only) and
// the configuration values asked for, runs a menu session when one is asked for, and
// shuts the library down. Before it loads the library it applies what the library
// staged in "Update/" at the last run (StagedUpdate.h), one line per staged set; when
// a staged set had to be thrown away, the session's first frame says that the last
// update failed. It links nothing of the engine but the manifest and signature code and
// the guarded walk.
//
//   zm-host --install FOLDER --id ID --name NAME [--channel ID] [--price PRICE]
//           [--program-files FOLDER] [--built-with-debug] [--lib-version N]
//           [--string NAME[=DEFAULT]] [--int NAME[=DEFAULT]] [--float NAME[=DEFAULT]] ...
//           [--menu purchase|referral [--size WxH] [--mode 0..4] [--script FILE]
//            [--frames N] [--png-frames N,N,...] [--png-dir FOLDER] [--window [--verbose]]]
//
// A session (HostSession.h) is drawn at --size (1024x768 by default) in buffer mode
// --mode (4, 32-bit, by default) for --frames frames (60 by default; with --window,
// until the session completes), playing the window messages of --script
// (MessageScript.h) and, with --window, those of a live window (HostWindow.h). The
// frames of --png-frames are written as <menu>-frame-NNNN.png into --png-dir
// (host-frames by default). Each frame's messages, update rectangles and drawing time
// are printed, in a live window only with --verbose.
//
// --program-files names the folder that holds the shared install folder ZelmorantMolvix/
// when the registry's ProgramFilesDir names none (the library's fallback is the
// machine's /opt); the host hands it to the library as ZELMORANTMOLVIX_PROGRAM_FILES_DIR.
//
// Exit status: 0 when the library initialised (and a session asked for ran), 1 for a
// bad command line, script or a library that does not load, 2 when initialisation
// failed, 3 when the library would not enter a menu session, 4 when the window could
// not be opened or a picture not written.

#include "host/GameFolder.h"
#include "host/HostOptions.h"
#include "host/HostSession.h"
#include "host/HostWindow.h"
#include "host/LibraryExports.h"
#include "host/MessageScript.h"
#include "host/OrderServer.h"
#include "host/StagedUpdate.h"
#include "interface/ZelmorantMolvix.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

enum class EValueKind
{
    String,
    Int,
    Float,
};

struct CValueRequest
{
    EValueKind m_Kind;
    std::string m_Name;
    std::string m_Default;
};

struct COptions
{
    std::string m_Install;
    std::string m_ProgramFiles;
    // The local order server's port; -1 when none is started.
    int32_t m_OrderServerPort = -1;
    int32_t m_ApplicationId = 0;
    bool m_HasId = false;
    std::string m_Name;
    bool m_HasName = false;
    int32_t m_Channel = 0;
    float m_Price = 0.0f;
    bool m_BuiltWithDebug = false;
    int32_t m_LibVersion = 6;
    std::vector<CValueRequest> m_Values;
    bool m_HasMenu = false;
    bool m_HasFrames = false;
    bool m_HasSessionOption = false;
    bool m_Verbose = false;
    std::string m_ScriptPath;
    CSessionOptions m_Session;
};

// Frame numbers separated by commas.
// A folder, made absolute: the library reads it from another current folder.
bool ParseFolder(const char* text, std::string* folder)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(text, error);
    if (!*text || error)
        return false;
    *folder = absolute.lexically_normal().string();
    while (folder->size() > 1 && folder->back() == '/')
        folder->pop_back();
    return true;
}

bool ParseFrameList(const char* text, std::vector<int32_t>* frames)
{
    frames->clear();
    std::string list(text);
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t frame = 0;
        if (!ParseIntIn(item.c_str(), 1, CMessageScript::kMaxFrame, &frame))
            return false;
        frames->push_back(frame);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// The options with a value that shape a session, --menu aside.
bool IsSessionOption(const char* option)
{
    for (const char* name : {"--size", "--mode", "--script", "--frames", "--png-frames", "--png-dir"}) {
        if (std::strcmp(option, name) == 0)
            return true;
    }
    return false;
}

CValueRequest MakeRequest(EValueKind kind, const char* text)
{
    const std::string whole(text);
    const size_t equals = whole.find('=');
    if (equals != std::string::npos)
        return {kind, whole.substr(0, equals), whole.substr(equals + 1)};
    return {kind, whole, std::string(kind == EValueKind::String ? "" : "0")};
}

void PrintUsage()
{
    std::fprintf(stderr, "usage: zm-host --install FOLDER --id ID --name NAME [--channel ID] [--price PRICE]\n"
                         "               [--program-files FOLDER] [--built-with-debug] [--lib-version N]\n"
                         "               [--string NAME[=DEFAULT]] [--int NAME[=DEFAULT]] [--float NAME[=DEFAULT]] ...\n"
                         "               [--menu purchase|referral [--size WxH] [--mode 0..4] [--script FILE]\n"
                         "                [--frames N] [--png-frames N,N,...] [--png-dir FOLDER] [--window [--verbose]]]\n"
                         "               [--order-server PORT]\n");
}

bool ParseOptions(int argc, char** argv, COptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--built-with-debug") == 0) {
            options->m_BuiltWithDebug = true;
            continue;
        }
        if (std::strcmp(option, "--window") == 0) {
            options->m_Session.m_Window = options->m_HasSessionOption = true;
            continue;
        }
        if (std::strcmp(option, "--verbose") == 0) {
            options->m_Verbose = options->m_HasSessionOption = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zm-host: %s needs a value\n", option);
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (std::strcmp(option, "--install") == 0)
            options->m_Install = value;
        else if (std::strcmp(option, "--program-files") == 0)
            ok = ParseFolder(value, &options->m_ProgramFiles);
        else if (std::strcmp(option, "--id") == 0)
            ok = options->m_HasId = ParseInt(value, &options->m_ApplicationId);
        else if (std::strcmp(option, "--name") == 0) {
            options->m_Name = value;
            options->m_HasName = true;
        }
        else if (std::strcmp(option, "--channel") == 0)
            ok = ParseInt(value, &options->m_Channel);
        else if (std::strcmp(option, "--price") == 0)
            ok = ParseFloat(value, &options->m_Price);
        else if (std::strcmp(option, "--lib-version") == 0)
            ok = ParseInt(value, &options->m_LibVersion);
        else if (std::strcmp(option, "--string") == 0)
            options->m_Values.push_back(MakeRequest(EValueKind::String, value));
        else if (std::strcmp(option, "--int") == 0)
            options->m_Values.push_back(MakeRequest(EValueKind::Int, value));
        else if (std::strcmp(option, "--float") == 0)
            options->m_Values.push_back(MakeRequest(EValueKind::Float, value));
        else if (std::strcmp(option, "--menu") == 0)
            ok = options->m_HasMenu = ParseMenu(value, &options->m_Session.m_MenuType);
        else if (std::strcmp(option, "--size") == 0)
            ok = ParseSize(value, &options->m_Session.m_Width, &options->m_Session.m_Height);
        else if (std::strcmp(option, "--mode") == 0)
            ok = ParseMode(value, &options->m_Session.m_Mode);
        else if (std::strcmp(option, "--script") == 0)
            options->m_ScriptPath = value;
        else if (std::strcmp(option, "--frames") == 0)
            ok = options->m_HasFrames = ParseIntIn(value, 1, CMessageScript::kMaxFrame, &options->m_Session.m_Frames);
        else if (std::strcmp(option, "--png-frames") == 0)
            ok = ParseFrameList(value, &options->m_Session.m_PngFrames);
        else if (std::strcmp(option, "--png-dir") == 0)
            options->m_Session.m_PngFolder = value;
        else if (std::strcmp(option, "--order-server") == 0)
            ok = ParseIntIn(value, 0, 65535, &options->m_OrderServerPort);
        else {
            std::fprintf(stderr, "zm-host: unknown option %s\n", option);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "zm-host: bad value for %s: %s\n", option, value);
            return false;
        }
        options->m_HasSessionOption |= IsSessionOption(option);
    }
    if (options->m_Install.empty() || !options->m_HasId || !options->m_HasName) {
        std::fprintf(stderr, "zm-host: --install, --id and --name are needed\n");
        return false;
    }
    if (options->m_Session.m_Window && !CHostWindow::IsAvailable()) {
        std::fprintf(stderr, "zm-host: --window is not available: this zm-host was built without SDL2\n");
        return false;
    }
    if (options->m_HasSessionOption && !options->m_HasMenu) {
        std::fprintf(stderr, "zm-host: the session options need --menu\n");
        return false;
    }
    // A live window runs quietly unless asked; a scripted run prints every frame.
    options->m_Session.m_Verbose = options->m_Verbose || !options->m_Session.m_Window;
    // A live window runs until its session completes; a scripted run draws 60 frames.
    if (!options->m_HasFrames && !options->m_Session.m_Window)
        options->m_Session.m_Frames = 60;
    if (options->m_Session.m_PngFolder.empty())
        options->m_Session.m_PngFolder = "host-frames";
    return true;
}

void PrintValue(const CExports& exports, const CValueRequest& request)
{
    const char* name = request.m_Name.c_str();
    switch (request.m_Kind) {
    case EValueKind::String:
        std::printf("String %s: \"%s\"\n", name, exports.GetValueAsString(name, request.m_Default.c_str()));
        break;
    case EValueKind::Int: {
        int32_t fallback = 0;
        ParseInt(request.m_Default.c_str(), &fallback);
        std::printf("Int %s: %d\n", name, exports.GetValueAsInt(name, fallback));
        break;
    }
    case EValueKind::Float: {
        float fallback = 0.0f;
        ParseFloat(request.m_Default.c_str(), &fallback);
        std::printf("Float %s: %g\n", name, double(exports.GetValueAsFloat(name, fallback)));
        break;
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    COptions options;
    if (!ParseOptions(argc, argv, &options)) {
        PrintUsage();
        return 1;
    }

    CMessageScript script;
    std::string scriptError;
    if (!options.m_ScriptPath.empty() && !script.Load(options.m_ScriptPath, &scriptError)) {
        std::fprintf(stderr, "zm-host: %s\n", scriptError.c_str());
        return 1;
    }

    // The order server answers the menu's posts on 127.0.0.1 for the whole run.
    COrderServer orderServer;
    if (options.m_OrderServerPort >= 0) {
        std::string error;
        if (!orderServer.Start(uint16_t(options.m_OrderServerPort), &error)) {
            std::fprintf(stderr, "zm-host: the order server cannot listen on 127.0.0.1:%d: %s\n",
                         int(options.m_OrderServerPort), error.c_str());
            return 1;
        }
        std::printf("Order server: http://127.0.0.1:%u/\n", unsigned(orderServer.GetPort()));
    }

    // What the library staged at the last run takes its place before it loads.
    std::vector<std::string> updates;
    options.m_Session.m_PreviousUpdateFailed = !ApplyStagedSets(options.m_Install, updates);
    for (const std::string& line : updates)
        std::printf("%s\n", line.c_str());

    if (!options.m_ProgramFiles.empty())
        setenv("ZELMORANTMOLVIX_PROGRAM_FILES_DIR", options.m_ProgramFiles.c_str(), 1);
    const std::string path = GameLibraryPath(options.m_Install);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "zm-host: %s\n", dlerror());
        return 1;
    }
    CExports exports;
    if (!ResolveExports(library, std::filesystem::path(path).filename().string(), &exports))
        return 1;

    std::printf("Library: %s\n", path.c_str());
    std::printf("Version: %s (build %d)\n", exports.GetDLLVersionAsString(), exports.GetDLLVersionAsInt());
    const uint16_t code = exports.Initialize(options.m_ApplicationId, options.m_Name.c_str(), options.m_Channel,
                                             options.m_Price, options.m_BuiltWithDebug ? 1 : 0, options.m_LibVersion);
    std::printf("Initialize: %u\n", unsigned(code));
    // The last error's text says something only after a failure.
    if (code != ZM_ERROR_CODE_NONE)
        std::printf("Last error: %s\n", exports.GetLastErrorInformation());
    for (const CValueRequest& request : options.m_Values)
        PrintValue(exports, request);
    ESessionResult session = ESessionResult::Ran;
    if (options.m_HasMenu && code == ZM_ERROR_CODE_NONE)
        session = RunMenuSession(exports, options.m_Session, script);
    std::printf("System update required: %s\n", exports.IsASystemUpdateRequired() ? "yes" : "no");
    exports.ShutDown();
    std::printf("Shut down.\n");
    if (options.m_OrderServerPort >= 0) {
        orderServer.Stop();
        std::printf("Orders received: %d\n", orderServer.GetOrderCount());
    }
    std::fflush(stdout);
    // The library stays loaded until the process ends, as in a game.
    if (code != ZM_ERROR_CODE_NONE)
        return 2;
    return int(session);
}
