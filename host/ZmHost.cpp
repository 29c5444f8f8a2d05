// zm-host: a game's side of the library. It loads libZelmorantMolvix.so from an install
// folder by name, as a game does, initialises it with an identity from the command
// line, prints the version, the last error and the configuration values asked for,
// and shuts it down. Before it loads the library it applies what the library staged in
// "Update/" at the last run (StagedUpdate.h), one line per staged set. It links
// nothing of the engine but the manifest and signature code.
//
//   zm-host --install FOLDER --id ID --name NAME [--channel ID] [--price PRICE]
//           [--built-with-debug] [--lib-version N]
//           [--string NAME[=DEFAULT]] [--int NAME[=DEFAULT]] [--float NAME[=DEFAULT]] ...
//
// Exit status: 0 when the library initialised, 1 for a bad command line or a library
// that does not load, 2 when initialisation failed.

#include "host/StagedUpdate.h"
#include "interface/ZelmorantMolvix.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kLibraryName[] = "libZelmorantMolvix.so";

struct CExports
{
    decltype(&zmdll_Initialize) Initialize = nullptr;
    decltype(&zmdll_ShutDown) ShutDown = nullptr;
    decltype(&zmdll_GetValueAsString) GetValueAsString = nullptr;
    decltype(&zmdll_GetValueAsInt) GetValueAsInt = nullptr;
    decltype(&zmdll_GetValueAsFloat) GetValueAsFloat = nullptr;
    decltype(&zmdll_GetLastErrorInformation) GetLastErrorInformation = nullptr;
    decltype(&zmdll_GetDLLVersionAsString) GetDLLVersionAsString = nullptr;
    decltype(&zmdll_GetDLLVersionAsInt) GetDLLVersionAsInt = nullptr;
    decltype(&zmdll_IsASystemUpdateRequired) IsASystemUpdateRequired = nullptr;
};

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
    int32_t m_ApplicationId = 0;
    bool m_HasId = false;
    std::string m_Name;
    bool m_HasName = false;
    int32_t m_Channel = 0;
    float m_Price = 0.0f;
    bool m_BuiltWithDebug = false;
    int32_t m_LibVersion = 6;
    std::vector<CValueRequest> m_Values;
};

template <typename T>
bool Resolve(void* library, const char* name, T* function)
{
    *function = reinterpret_cast<T>(dlsym(library, name));
    if (!*function)
        std::fprintf(stderr, "zm-host: %s has no function %s\n", kLibraryName, name);
    return *function != nullptr;
}

bool ResolveExports(void* library, CExports* exports)
{
    bool ok = true;
    ok &= Resolve(library, "zmdll_Initialize", &exports->Initialize);
    ok &= Resolve(library, "zmdll_ShutDown", &exports->ShutDown);
    ok &= Resolve(library, "zmdll_GetValueAsString", &exports->GetValueAsString);
    ok &= Resolve(library, "zmdll_GetValueAsInt", &exports->GetValueAsInt);
    ok &= Resolve(library, "zmdll_GetValueAsFloat", &exports->GetValueAsFloat);
    ok &= Resolve(library, "zmdll_GetLastErrorInformation", &exports->GetLastErrorInformation);
    ok &= Resolve(library, "zmdll_GetDLLVersionAsString", &exports->GetDLLVersionAsString);
    ok &= Resolve(library, "zmdll_GetDLLVersionAsInt", &exports->GetDLLVersionAsInt);
    ok &= Resolve(library, "zmdll_IsASystemUpdateRequired", &exports->IsASystemUpdateRequired);
    return ok;
}

bool ParseInt(const char* text, int32_t* value)
{
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || *end != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = int32_t(parsed);
    return true;
}

bool ParseFloat(const char* text, float* value)
{
    char* end = nullptr;
    *value = std::strtof(text, &end);
    return end != text && *end == 0;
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
                         "               [--built-with-debug] [--lib-version N]\n"
                         "               [--string NAME[=DEFAULT]] [--int NAME[=DEFAULT]] [--float NAME[=DEFAULT]] ...\n");
}

bool ParseOptions(int argc, char** argv, COptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--built-with-debug") == 0) {
            options->m_BuiltWithDebug = true;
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
        else {
            std::fprintf(stderr, "zm-host: unknown option %s\n", option);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "zm-host: bad value for %s: %s\n", option, value);
            return false;
        }
    }
    if (options->m_Install.empty() || !options->m_HasId || !options->m_HasName) {
        std::fprintf(stderr, "zm-host: --install, --id and --name are needed\n");
        return false;
    }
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

    // What the library staged at the last run takes its place before it loads.
    std::vector<std::string> updates;
    ApplyStagedSets(options.m_Install, updates);
    for (const std::string& line : updates)
        std::printf("%s\n", line.c_str());

    const std::string path = options.m_Install + "/" + kLibraryName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "zm-host: %s\n", dlerror());
        return 1;
    }
    CExports exports;
    if (!ResolveExports(library, &exports))
        return 1;

    std::printf("Library: %s\n", path.c_str());
    std::printf("Version: %s (build %d)\n", exports.GetDLLVersionAsString(), exports.GetDLLVersionAsInt());
    const uint16_t code = exports.Initialize(options.m_ApplicationId, options.m_Name.c_str(), options.m_Channel,
                                             options.m_Price, options.m_BuiltWithDebug ? 1 : 0, options.m_LibVersion);
    std::printf("Initialize: %u\n", unsigned(code));
    std::printf("Last error: %s\n", exports.GetLastErrorInformation());
    for (const CValueRequest& request : options.m_Values)
        PrintValue(exports, request);
    std::printf("System update required: %s\n", exports.IsASystemUpdateRequired() ? "yes" : "no");
    exports.ShutDown();
    std::printf("Shut down.\n");
    std::fflush(stdout);
    // The library stays loaded until the process ends, as in a game.
    return code == ZM_ERROR_CODE_NONE ? 0 : 2;
}
