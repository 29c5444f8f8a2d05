#include "host/GameCheck.h"

#include "forms/Form.h"
#include "forms/FormControl.h"
#include "forms/FormHostWindow.h"
#include "forms/GuiFormsLibrary.h"
#include "graphics/text/Font.h"
#include "host/GameFolder.h"
#include "interface/InterfaceLibraries.h"
#include "interface/ZelmorantMolvix.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyText.h"
#include "platform/DiskNames.h"
#include "platform/MessageBox.h"
#include "platform/ProcessPaths.h"
#include "platform/Shell.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/os/ModuleFolder.h"
#include "runtime/strings/Str.h"
#include "windows/SkinThemeLibrary.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// A worker tells the check what it does in lines of fields separated by kSeparator:
//   U  unit  file      a unit of work begins (file: the data name it reads, or empty)
//   P  0|1  location  message   a problem (0 warning, 1 error)
//   F  title  text     a fatal report: the worker ends after it
//   N  phase           the phase is done; the next one starts in a new worker
constexpr char kSeparator = '\x1f';

// The phases, each in a worker of its own: every library item; the pages of every form
// in a purchase session; the referral layout's pages in a referral session.
enum EPhase : int
{
    kItemsPhase,
    kPurchasePhase,
    kReferralPhase,
    kPhaseCount,
};

// A worker that says nothing for this long is stopped, and the check goes on after
// the unit it was in.
constexpr int kQuietLimitMilliseconds = 30000;

constexpr int32_t kCheckApplicationId = 1;
constexpr int32_t kCheckChannel = 1;
constexpr int32_t kLibVersion = 6;
constexpr char kPurchaseLayout[] = "ZMPurchasingLayout";
constexpr char kReferralLayout[] = "ZMReferralLayout";
constexpr char kFormExtension[] = ".guiform.txt";

std::string Flatten(std::string text)
{
    for (char& c : text)
        if (c == kSeparator || c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// ---------------------------------------------------------------------------
// The worker

// What a check reads, and how its copy's paths are named in the report.
struct CCheckSetup
{
    // The copy of the game folder the workers run on.
    fs::path m_Copy;
    // Paths below the copy and the names they are reported by, most particular first;
    // the last pair is the copy and the game folder (or the archive's folder).
    std::vector<std::pair<fs::path, fs::path>> m_Names;
    // What problems without a file are told of.
    std::string m_Subject;
    // An archive checked on its own: its items only, a missing name a warning.
    bool m_Alone = false;
};

class CCheckWorker final : public CContentCheck
{
public:
    CCheckWorker(int channel, const CCheckSetup& setup, int startUnit)
        : m_Channel(channel), m_Setup(setup), m_Copy(setup.m_Copy), m_StartUnit(startUnit)
    {
    }

    // Runs the phase from the start unit, then ends the process.
    [[noreturn]] void Run(EPhase phase);

    void Report(ESeverity severity, const char* file, uint32_t line, const char* message, const char* value) override;
    void Fatal(const char* title, const char* text);
    void Note(const char* text);

private:
    void Send(const std::string& record);
    void SendProblem(bool error, const std::string& location, const std::string& message);
    // Whether the next unit is done by this worker; the first it does is announced.
    bool BeginUnit(const std::string& file);
    bool Start();
    void RunItems();
    void RunSession(uint16_t menuType);
    void DrawFrames(int count);

    // Where a data name is read from: the disk file, or the archive and its member,
    // named as in the game folder.
    std::string SourceOf(const std::string& name);
    std::string Original(const fs::path& path) const;
    // The line of the file (a data name) that gives the value to a key, from 1; 0
    // when none does. With an empty key any key counts.
    uint32_t FindValueLine(const std::string& name, const std::string& key, const std::string& value);
    std::string Locate(const std::string& name, uint32_t line);

    // The loose forms of the game folder: "Molvix/<name>.guiform.txt".
    std::vector<std::string> LooseFormNames();
    // The file a session reads the form from: the loose one, else the library's.
    std::string FormFile(const std::string& name);
    CForm* GetForm(const std::string& name, bool& owned);
    void CheckArchives();
    void CheckFormReferences();
    void CheckCatalogue();

    int m_Channel;
    const CCheckSetup& m_Setup;
    fs::path m_Copy;
    int m_StartUnit;
    int m_Unit = -1;
    std::string m_UnitFile;
    std::vector<uint8_t> m_Buffer;
};

CCheckWorker* g_pWorker = nullptr;

void WorkerMessageBox(const char* title, const char* text, void*)
{
    if (g_pWorker)
        g_pWorker->Fatal(title ? title : "", text ? text : "");
}

// What the library says only to a debugger is what a session passes over without a
// word: each line is a warning of the unit.
void WorkerDebugOutput(const char* text, void*)
{
    if (g_pWorker && text)
        g_pWorker->Note(text);
}

bool RefuseLaunch(const char* const*, void*) { return false; }

void CCheckWorker::Send(const std::string& record)
{
    const std::string line = record + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = write(m_Channel, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            _exit(3);
        done += size_t(written);
    }
}

void CCheckWorker::SendProblem(bool error, const std::string& location, const std::string& message)
{
    Send(std::string("P") + kSeparator + (error ? "1" : "0") + kSeparator + Flatten(location) + kSeparator +
         Flatten(message));
}

void CCheckWorker::Fatal(const char* title, const char* text)
{
    // The first lines of a report say what went wrong; the rest is advice.
    std::string body = text;
    const size_t blank = body.find("\r\n\r\n");
    if (blank != std::string::npos)
        body.resize(blank);
    Send(std::string("F") + kSeparator + Flatten(title) + kSeparator + Flatten(body));
}

void CCheckWorker::Note(const char* text)
{
    std::string line = Trimmed(text);
    const std::string prefix = "ZelmorantMolvix: ";
    if (line.rfind(prefix, 0) == 0)
        line.erase(0, prefix.size());
    if (!line.empty())
        SendProblem(false, Locate(m_UnitFile, 0), line);
}

bool CCheckWorker::BeginUnit(const std::string& file)
{
    if (++m_Unit < m_StartUnit)
        return false;
    m_UnitFile = file;
    Send(std::string("U") + kSeparator + std::to_string(m_Unit) + kSeparator + Flatten(Locate(file, 0)));
    return true;
}

std::string CCheckWorker::Original(const fs::path& path) const
{
    // The engine finds names ignoring case; the report gives the name on disk.
    CStr resolved;
    const fs::path normal =
        (PlatformResolvePath(path.c_str(), resolved) ? fs::path(resolved.GetText()) : path).lexically_normal();
    for (const auto& [copied, named] : m_Setup.m_Names) {
        if (normal == copied)
            return named.string();
        const fs::path relative = normal.lexically_relative(copied);
        if (!relative.empty() && *relative.begin() != "..")
            return (named / relative).lexically_normal().string();
    }
    return normal.string();
}

std::string CCheckWorker::SourceOf(const std::string& given)
{
    std::string name = given;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty())
        return "";
    std::error_code failed;
    fs::path disk = name[0] == '/' ? fs::path(name) : m_Copy / CFileSystem::GetDiskPath(name.c_str(), 0).GetText();
    if (name[0] == '/' || fs::is_regular_file(disk, failed))
        return Original(disk);
    if (CZipArchive* archive = CArchiveMountTable::GetInstance().FindHolder(name.c_str())) {
        const std::string prefix = archive->GetMountPrefix().GetText();
        std::string member = name;
        if (prefix.size() <= member.size() && EqualNoCase(member.substr(0, prefix.size()), prefix))
            member = member.substr(prefix.size());
        fs::path file = archive->GetArchivePath().GetText();
        if (file.is_relative())
            file = m_Copy / file;
        return Original(file) + ":" + member;
    }
    return Original(disk);
}

uint32_t CCheckWorker::FindValueLine(const std::string& name, const std::string& key, const std::string& value)
{
    CFileBuf file;
    if (name.empty() || value.empty() || !file.Open(name.c_str(), FILE_READ))
        return 0;
    CStr line;
    for (uint32_t number = 1; file.ReadLine(line); ++number) {
        const std::string text = line.GetText();
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        if ((key.empty() || EqualNoCase(Trimmed(text.substr(0, equals)), key)) &&
            EqualNoCase(Trimmed(text.substr(equals + 1)), value))
            return number;
    }
    return 0;
}

std::string CCheckWorker::Locate(const std::string& name, uint32_t line)
{
    std::string location = name.empty() ? m_Setup.m_Subject : SourceOf(name);
    if (line > 0)
        location.append(1, ':').append(std::to_string(line));
    return location;
}

void CCheckWorker::Report(ESeverity severity, const char* file, uint32_t line, const char* message, const char* value)
{
    std::string name = file ? file : "";
    // A problem without a file, or whose line is not known, is placed at the line that
    // names its value: in its file, else in the file of the unit of work.
    if (line == 0 && value && *value) {
        for (const std::string& candidate : {name, m_UnitFile}) {
            if (candidate.empty())
                continue;
            if (const uint32_t found = FindValueLine(candidate, "", value)) {
                name = candidate;
                line = found;
                break;
            }
        }
    }
    if (name.empty())
        name = m_UnitFile;
    std::string text = message ? message : "";
    bool error = severity == ESeverity::Error;
    if (m_Setup.m_Alone && error && value && *value) {
        error = false;
        text += " (not in this archive: another archive of the game may hold it)";
    }
    SendProblem(error, Locate(name, line), text);
}

bool CCheckWorker::Start()
{
    // The copy's own registry, whose shared install folder is an empty folder of the
    // copy: nothing of the machine is read or written.
    const fs::path registry = m_Copy.parent_path() / "registry";
    setenv("ZELMORANTMOLVIX_REGISTRY_DIR", registry.c_str(), 1);
    SetMessageBoxSink(WorkerMessageBox, nullptr);
    SetDebugOutputSink(WorkerDebugOutput, nullptr);
    SetLaunchSink(RefuseLaunch, nullptr);
    PlatformSetLibraryPath(GameLibraryPath(m_Copy.string()).c_str());
    const uint16_t code =
        zmdll_Initialize(kCheckApplicationId, "Content Check", kCheckChannel, 19.95f, 0, kLibVersion);
    if (code != ZM_ERROR_CODE_NONE) {
        SendProblem(true, m_Setup.m_Subject,
                    std::string("the library does not start on this folder: ") + zmdll_GetLastErrorInformation());
        return false;
    }
    // The library works in its own folder during an exported call (the archives it
    // mounted at start are named from it); the check's own calls into the engine come
    // between them.
    SetCurrentFolderToModuleFolder();
    CContentCheck::SetActive(this);
    return true;
}

void CCheckWorker::Run(EPhase phase)
{
    g_pWorker = this;
    if (Start()) {
        if (phase == kItemsPhase)
            RunItems();
        else
            RunSession(phase == kReferralPhase ? ZM_MENU_TYPE_REFERRAL : ZM_MENU_TYPE_PURCHASING);
    }
    CContentCheck::SetActive(nullptr);
    Send(std::string("N") + kSeparator + std::to_string(int(phase) + 1));
    // The engine's state is left as it is: nothing of it needs to end well.
    _exit(0);
}

std::vector<std::string> CCheckWorker::LooseFormNames()
{
    std::vector<std::string> names;
    std::error_code failed;
    for (fs::directory_iterator it(m_Copy / "Molvix", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string file = it->path().filename().string();
        const size_t length = sizeof kFormExtension - 1;
        if (file.size() > length && EqualNoCase(file.substr(file.size() - length), kFormExtension) &&
            it->is_regular_file(failed))
            names.push_back(file.substr(0, file.size() - length));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CCheckWorker::FormFile(const std::string& name)
{
    const fs::path loose = m_Copy / "Molvix" / (name + kFormExtension);
    std::error_code failed;
    if (fs::is_regular_file(loose, failed))
        return loose.string();
    CResourceLibrary<CForm>& forms = GetGuiFormsLibrary();
    CStr item;
    const int32_t index = forms.Find(name.c_str(), -1);
    return index >= 0 && forms.GetItemFileName(index, item) ? item.GetText() : "";
}

CForm* CCheckWorker::GetForm(const std::string& name, bool& owned)
{
    owned = false;
    // A loose form beside the library wins over the library's, as in a session.
    const fs::path loose = m_Copy / "Molvix" / (name + kFormExtension);
    std::error_code failed;
    if (fs::is_regular_file(loose, failed)) {
        CObject* object = LoadObjectFromFile(loose.c_str(), FILE_ABSOLUTE, false, nullptr, EPropertySource::Own,
                                             CForm::GetStaticDescriptor());
        owned = object != nullptr;
        return static_cast<CForm*>(object);
    }
    CResourceLibrary<CForm>& forms = GetGuiFormsLibrary();
    const int32_t index = forms.Find(name.c_str(), -1);
    return index >= 0 ? forms.GetItem(index) : nullptr;
}

// The archives the library mounts from the game folder: the product archive, update
// packages, the application's and channel's archives, and zip files below the data
// root.
std::vector<fs::path> MountedArchives(const fs::path& game)
{
    std::vector<fs::path> archives;
    std::error_code failed;
    for (fs::directory_iterator it(game, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        const std::string extension = it->path().extension().string();
        if (EqualNoCase(name, "Molvix.dat") || EqualNoCase(name, "Molvix.zip") || EqualNoCase(name, "Application.dat") ||
            EqualNoCase(name, "Channel.dat") || EqualNoCase(extension, ".zld"))
            archives.push_back(it->path());
    }
    for (fs::recursive_directory_iterator it(game / "Molvix", failed), end; !failed && it != end; it.increment(failed))
        if (EqualNoCase(it->path().extension().string(), ".zip"))
            archives.push_back(it->path());
    std::sort(archives.begin(), archives.end());
    return archives;
}

void CCheckWorker::CheckArchives()
{
    for (const fs::path& path : MountedArchives(m_Copy)) {
        CZipArchive archive;
        CStr reason;
        if (archive.AttachUntrusted(path.c_str(), false, "/", FILE_ABSOLUTE, &reason))
            continue;
        SendProblem(true, Original(path),
                    std::string("this archive cannot be read (") + reason.GetText() +
                        "): the library leaves it out, and every file in it is missing");
    }
}

void CCheckWorker::RunItems()
{
    if (BeginUnit(""))
        CheckArchives();
    OpenMenuSessionLibraries();
    std::set<std::string> loose;
    for (const std::string& name : LooseFormNames()) {
        std::string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
        loose.insert(folded);
    }
    CResourceLibraryBase* libraries[] = {
        &GetAssetVersionLibrary(),    &GetNameValuePairListLibrary(), &GetManagerInformationLibrary(),
        &GetApplicationListLibrary(), &GetGameInformationLibrary(),   &GetGuiFormsLibrary(),
        &GetSkinThemeLibrary(),       &GetFontLibrary(),              &GetFrameLibrary(),
        &GetSequenceLibrary(),
    };
    for (CResourceLibraryBase* library : libraries) {
        const uint32_t count = library->GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t index = int32_t(i);
            CStr file;
            library->GetItemFileName(index, file);
            std::string name = library->GetItemName(index) ? library->GetItemName(index) : "";
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            // A form that a loose one shadows is never read by a session.
            if (library == &GetGuiFormsLibrary() && loose.count(name))
                continue;
            if (!BeginUnit(file.GetText()))
                continue;
            CObject* object = library->GetItemObject(index);
            // A font opens its face when it first measures.
            if (library == &GetFontLibrary() && object)
                static_cast<CFont*>(object)->GetTextWidth(CStr("Ag"));
        }
    }
    if (BeginUnit(""))
        CheckFormReferences();
    if (BeginUnit(""))
        CheckCatalogue();
}

void CCheckWorker::DrawFrames(int count)
{
    m_Buffer.resize(size_t(kMenuDesignWidth) * kMenuDesignHeight * 4);
    for (int i = 0; i < count; ++i)
        zmdll_DrawNextFrameIntoBuffer(m_Buffer.data(), kMenuDesignWidth * 4, ZM_BUFFER_MODE_32_BIT, ZM_DRAW_TYPE_FULL,
                                      true, false);
}

void CCheckWorker::RunSession(uint16_t menuType)
{
    const bool referral = menuType == ZM_MENU_TYPE_REFERRAL;
    const std::string layout = referral ? kReferralLayout : kPurchaseLayout;
    // The session's own lookups (its layout, skin, font, pointers, records) are the
    // layout's.
    m_UnitFile = FormFile(layout);
    if (zmdll_EnterMenuSession(menuType, kMenuDesignWidth, kMenuDesignHeight) != ZM_ERROR_CODE_NONE) {
        SendProblem(true, m_Setup.m_Subject,
                    std::string("no ") + (referral ? "referral" : "purchase") +
                        " session starts: " + zmdll_GetLastErrorInformation());
        return;
    }
    DrawFrames(3);
    CFormHostWindow* host = CFormHostWindow::GetInstance();
    if (!host)
        return;

    // The referral session shows its layout's pages, the purchase session every other
    // form's.
    std::vector<std::string> names;
    if (referral) {
        names.push_back(layout);
    } else {
        CResourceLibrary<CForm>& forms = GetGuiFormsLibrary();
        for (uint32_t i = 0; i < forms.GetCount(); ++i)
            if (const char* name = forms.GetItemName(int32_t(i)))
                names.push_back(name);
        for (const std::string& name : LooseFormNames())
            if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, name); }))
                names.push_back(name);
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& n) { return EqualNoCase(n, kReferralLayout); }),
                    names.end());
    }
    for (const std::string& name : names) {
        bool owned = false;
        const std::string file = FormFile(name);
        // The first unit of a form reads it (a loose one is read here), then one unit a
        // page; a later worker reads it again without a unit, as it read before.
        BeginUnit(file);
        CForm* form = GetForm(name, owned);
        if (!form)
            continue;
        for (uint32_t page = 0; page < form->GetPageCount(); ++page) {
            if (!BeginUnit(file))
                continue;
            CFormControl* control = form->GetPage(page);
            if (control == host->GetCurrentPage() || control == host->GetModalPage())
                continue;
            form->CreatePageWindow(page, host, host, host->GetScale());
            DrawFrames(2);
            form->DestroyPageWindow(page);
            DrawFrames(1);
        }
        if (owned) {
            DrawFrames(1);
            delete form;
        }
    }
}

// The names that actions give of pages, forms and controls, checked against the forms:
// a page or control that is not there makes the action do nothing; a form that is not
// there ends the session.
void CCheckWorker::CheckFormReferences()
{
    struct CFormFacts
    {
        std::string m_Name;
        std::string m_File;
        CForm* m_pForm = nullptr;
        bool m_Owned = false;
        std::vector<std::string> m_EmbeddedBy;
    };
    std::vector<CFormFacts> forms;
    CResourceLibrary<CForm>& library = GetGuiFormsLibrary();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < library.GetCount(); ++i)
        if (const char* name = library.GetItemName(int32_t(i)))
            names.push_back(name);
    for (const std::string& name : LooseFormNames())
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, name); }))
            names.push_back(name);
    for (const std::string& name : names) {
        CFormFacts facts;
        facts.m_Name = name;
        facts.m_pForm = GetForm(name, facts.m_Owned);
        facts.m_File = FormFile(name);
        if (facts.m_pForm)
            forms.push_back(facts);
    }
    auto findForm = [&](const std::string& name) -> CFormFacts* {
        for (CFormFacts& facts : forms)
            if (EqualNoCase(facts.m_Name, name))
                return &facts;
        return nullptr;
    };

    // Every string value of every object of a form, with its key.
    struct CValue
    {
        std::string m_Key;
        std::string m_Value;
    };
    class CCollector final : public CObjectVisitor
    {
    public:
        void VisitObject(CObject* object) override
        {
            const CClassDescriptor* descriptor = object->GetClassDescriptor();
            for (uint32_t i = 0; i < descriptor->GetCount(); ++i) {
                const CPropertyDecl* decl = descriptor->GetDecl(i);
                if (!decl->IsSingleValue())
                    continue;
                CStr text;
                decl->ValueToString(object, text);
                m_Values.push_back({decl->GetName(), text.GetText()});
            }
        }
        std::vector<CValue> m_Values;
    };
    std::map<CForm*, std::vector<CValue>> values;
    for (CFormFacts& facts : forms) {
        CCollector collector;
        facts.m_pForm->VisitProperties(collector);
        values[facts.m_pForm] = collector.m_Values;
    }
    for (CFormFacts& facts : forms)
        for (const CValue& value : values[facts.m_pForm])
            if (EqualNoCase(value.m_Key, "Embedded Form File Name"))
                if (CFormFacts* embedded = findForm(Trimmed(value.m_Value)))
                    embedded->m_EmbeddedBy.push_back(facts.m_Name);

    // A name counts when the form or a form that embeds it has it.
    auto hasPage = [&](const CFormFacts& facts, const std::string& page) {
        auto own = [&](const CForm* form) {
            for (uint32_t i = 0; i < form->GetPageCount(); ++i)
                if (EqualNoCase(form->GetPage(i)->GetControlName().GetText(), page))
                    return true;
            return false;
        };
        if (own(facts.m_pForm))
            return true;
        for (const std::string& outer : facts.m_EmbeddedBy)
            if (const CFormFacts* other = findForm(outer); other && own(other->m_pForm))
                return true;
        return false;
    };
    auto hasControl = [&](const CFormFacts& facts, const std::string& control) {
        if (facts.m_pForm->FindControl(CStr(control.c_str())))
            return true;
        for (const std::string& outer : facts.m_EmbeddedBy)
            if (const CFormFacts* other = findForm(outer); other && other->m_pForm->FindControl(CStr(control.c_str())))
                return true;
        return false;
    };

    for (CFormFacts& facts : forms) {
        std::set<std::pair<std::string, std::string>> reported;
        for (const CValue& value : values[facts.m_pForm]) {
            const std::string name = Trimmed(value.m_Value);
            if (name.empty() || !reported.insert({value.m_Key, name}).second)
                continue;
            std::string message;
            bool error = false;
            if (EqualNoCase(value.m_Key, "Page To Switch To")) {
                if (!hasPage(facts, name))
                    message = "no page \"" + name + "\" in this form: the switch does nothing";
            } else if (EqualNoCase(value.m_Key, "Form To Load")) {
                if (!findForm(name)) {
                    message = "no form \"" + name + "\": loading it ends the session";
                    error = true;
                }
            } else if (value.m_Key.rfind("Name Of ", 0) == 0) {
                if (!hasControl(facts, name))
                    message = "no control \"" + name + "\" in this form: the action does nothing with it";
            }
            if (message.empty())
                continue;
            const uint32_t line = FindValueLine(facts.m_File, value.m_Key, name);
            SendProblem(error, Locate(facts.m_File, line), message);
        }
    }
    for (CFormFacts& facts : forms)
        if (facts.m_Owned)
            delete facts.m_pForm;
}

// The catalogue: every game a list names has its record, every picture a record names
// is there; the menu shows neither and says nothing.
void CCheckWorker::CheckCatalogue()
{
    CResourceLibrary<CMolvixApplicationInformation>& games = GetGameInformationLibrary();
    std::set<uint32_t> known;
    CFrameLibrary& frames = GetFrameLibrary();
    for (uint32_t i = 0; i < games.GetCount(); ++i) {
        CMolvixApplicationInformation* game = games.GetItem(int32_t(i));
        if (!game)
            continue;
        known.insert(game->m_ApplicationID);
        CStr file;
        games.GetItemFileName(int32_t(i), file);
        const std::pair<const char*, const CStr*> pictures[] = {
            {"Bitmap Name", &game->m_BitmapName},
            {"Developer Logo Bitmap Name", &game->m_DeveloperLogoBitmapName},
            {"ESRB Bitmap Name", &game->m_EsrbBitmapName},
        };
        for (const auto& [key, picture] : pictures) {
            if (picture->IsEmpty() || frames.Find(picture->GetText(), -1) >= 0)
                continue;
            const uint32_t line = FindValueLine(file.GetText(), key, picture->GetText());
            SendProblem(false, Locate(file.GetText(), line),
                        std::string("no picture \"") + picture->GetText() + "\" in the \"Frames\" list: the game is "
                                                                               "shown without it");
        }
    }
    CResourceLibrary<CMolvixApplicationList>& lists = GetApplicationListLibrary();
    for (uint32_t i = 0; i < lists.GetCount(); ++i) {
        CMolvixApplicationList* list = lists.GetItem(int32_t(i));
        if (!list)
            continue;
        CStr file;
        lists.GetItemFileName(int32_t(i), file);
        std::vector<uint32_t> ids;
        for (uint32_t s = 0; s < list->m_List.GetCount(); ++s)
            if (const CMolvixApplicationSubset* subset = list->m_List[s].Get())
                for (uint32_t k = 0; k < subset->m_ApplicationIDList.GetCount(); ++k)
                    ids.push_back(subset->m_ApplicationIDList[k]);
        for (uint32_t k = 0; k < list->m_TopApplicationIDList.GetCount(); ++k)
            ids.push_back(list->m_TopApplicationIDList[k]);
        for (uint32_t k = 0; k < list->m_OtherApplicationIDList.GetCount(); ++k)
            ids.push_back(list->m_OtherApplicationIDList[k]);
        if (list->m_FeaturedApplicationID)
            ids.push_back(list->m_FeaturedApplicationID);
        std::set<uint32_t> reported;
        for (const uint32_t id : ids) {
            if (known.count(id) || !reported.insert(id).second)
                continue;
            const uint32_t line = FindValueLine(file.GetText(), "", std::to_string(id));
            SendProblem(false, Locate(file.GetText(), line),
                        "no game information record has ApplicationID " + std::to_string(id) +
                            ": the list shows it without a name");
        }
    }
}

// ---------------------------------------------------------------------------
// The check

struct CWorkerOutcome
{
    bool m_PhaseDone = false;
    int m_LastUnit = -1;
    std::string m_LastUnitLocation;
    bool m_Fatal = false;
};

bool SplitRecord(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    size_t start = 0;
    for (;;) {
        const size_t next = line.find(kSeparator, start);
        fields.push_back(line.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos)
            break;
        start = next + 1;
    }
    return !fields.empty();
}

// Copies the game folder's files (a link's target, not the link; the HTTP module left
// out) into the copy.
bool CopyGameFolder(const fs::path& from, const fs::path& to, std::string& failure)
{
    std::error_code failed;
    fs::create_directories(to, failed);
    for (fs::recursive_directory_iterator it(from, failed), end; !failed && it != end; it.increment(failed)) {
        const fs::path relative = it->path().lexically_relative(from);
        const fs::path target = to / relative;
        std::error_code kind;
        if (it->is_symlink(kind) && it->is_directory(kind)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(kind)) {
            fs::create_directories(target, kind);
        } else if (it->is_regular_file(kind)) {
            // The library's HTTP module is not copied: a check reaches no server.
            if (relative == kGameInternetModule)
                continue;
            if (!fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, kind)) {
                failure = "cannot copy " + it->path().string() + ": " + kind.message();
                return false;
            }
        }
    }
    if (failed) {
        failure = "cannot read " + from.string() + ": " + failed.message();
        return false;
    }
    return true;
}

std::string RegistryString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Runs one worker and takes its records.
CWorkerOutcome RunWorker(EPhase phase, int startUnit, const CCheckSetup& setup, std::vector<CCheckProblem>& problems)
{
    CWorkerOutcome outcome;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return outcome;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return outcome;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        signal(SIGPIPE, SIG_DFL);
        static CCheckWorker worker(pipeEnds[1], setup, startUnit);
        worker.Run(phase);
    }
    close(pipeEnds[1]);
    std::string pending;
    std::vector<std::string> fields;
    bool stopped = false;
    for (;;) {
        pollfd waiting = {pipeEnds[0], POLLIN, 0};
        const int ready = poll(&waiting, 1, kQuietLimitMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            kill(child, SIGKILL);
            stopped = true;
            break;
        }
        char chunk[4096];
        const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(chunk, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!SplitRecord(line, fields))
                continue;
            if (fields[0] == "U" && fields.size() == 3) {
                outcome.m_LastUnit = std::atoi(fields[1].c_str());
                outcome.m_LastUnitLocation = fields[2];
            } else if (fields[0] == "P" && fields.size() == 4) {
                problems.push_back(
                    {fields[1] == "1" ? ECheckSeverity::Error : ECheckSeverity::Warning, fields[2], fields[3]});
            } else if (fields[0] == "F" && fields.size() == 3) {
                outcome.m_Fatal = true;
                const std::string where =
                    outcome.m_LastUnitLocation.empty() ? setup.m_Subject : outcome.m_LastUnitLocation;
                problems.push_back({ECheckSeverity::Error, where, fields[1] + ": " + fields[2]});
            } else if (fields[0] == "N") {
                outcome.m_PhaseDone = true;
            }
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!outcome.m_PhaseDone && !outcome.m_Fatal) {
        const std::string where = outcome.m_LastUnitLocation.empty() ? setup.m_Subject : outcome.m_LastUnitLocation;
        std::string why;
        if (stopped)
            why = "the check stopped reading it after " + std::to_string(kQuietLimitMilliseconds / 1000) + " s";
        else if (WIFSIGNALED(status))
            why = std::string("the check could not go on here (") + strsignal(WTERMSIG(status)) +
                  "): mend the errors before this one and check again";
        else
            why = "the check could not go on here (exit status " + std::to_string(WEXITSTATUS(status)) +
                  "): mend the errors before this one and check again";
        problems.push_back({ECheckSeverity::Error, where, why});
    }
    return outcome;
}

// The file part of a location and its line (0 when it has none), for the order.
std::pair<std::string, unsigned long> SortKey(const std::string& location)
{
    const size_t colon = location.rfind(':');
    if (colon != std::string::npos && colon + 1 < location.size() &&
        location.find_first_not_of("0123456789", colon + 1) == std::string::npos)
        return {location.substr(0, colon), std::stoul(location.substr(colon + 1))};
    return {location, 0};
}

// A folder for the copy, with the copy's own registry whose shared install folder is an
// empty folder beside it.
bool MakeWorkFolder(fs::path& work, std::string& failure)
{
    std::string pattern = TemporaryFolderBase() + "/" + kCheckFolderPrefix + "XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        failure = "cannot make a temporary folder in " + TemporaryFolderBase() + ": " + std::strerror(errno);
        return false;
    }
    work = made;
    std::error_code failed;
    fs::create_directories(work / "registry", failed);
    fs::create_directories(work / "ProgramFiles", failed);
    std::ofstream hive(work / "registry" / "LocalMachine.reg");
    hive << "ZelmorantMolvix registry 1\n[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n\"ProgramFilesDir\"="
         << RegistryString((work / "ProgramFiles").string()) << "\n";
    if (!hive) {
        failure = "cannot write in " + work.string();
        fs::remove_all(work, failed);
        return false;
    }
    return true;
}

CCheckResult RunCheck(const fs::path& work, const CCheckSetup& setup)
{
    std::vector<CCheckProblem> problems;
    // An archive on its own has no session to run.
    const int phases = setup.m_Alone ? kItemsPhase + 1 : kPhaseCount;
    for (int phase = kItemsPhase; phase < phases; ++phase) {
        for (int start = 0;;) {
            const CWorkerOutcome outcome = RunWorker(EPhase(phase), start, setup, problems);
            if (outcome.m_PhaseDone || outcome.m_LastUnit < start)
                break;
            // The next worker goes on after the unit that ended this one.
            start = outcome.m_LastUnit + 1;
        }
    }
    std::error_code failed;
    fs::remove_all(work, failed);

    // Each problem once, in the order of files and lines.
    std::set<std::tuple<std::string, int, std::string>> seen;
    std::vector<CCheckProblem> unique;
    for (const CCheckProblem& problem : problems)
        if (seen.insert({problem.m_Location, int(problem.m_Severity), problem.m_Message}).second)
            unique.push_back(problem);
    std::stable_sort(unique.begin(), unique.end(), [](const CCheckProblem& a, const CCheckProblem& b) {
        return SortKey(a.m_Location) < SortKey(b.m_Location);
    });
    CCheckResult result;
    result.m_Problems = std::move(unique);
    result.m_Ran = true;
    return result;
}

// Copies the game folder, or the archive as the product archive of a game folder of its
// own, and checks the copy.
CCheckResult CheckCopy(const std::string& given, bool alone)
{
    CCheckResult result;
    std::error_code failed;
    const fs::path source = fs::absolute(given, failed).lexically_normal();
    if (failed || (alone ? !fs::is_regular_file(source, failed) : !fs::is_directory(source, failed))) {
        result.m_Failure = given + (alone ? " is not a file" : " is not a folder");
        return result;
    }
    // Without the product a session has nothing to load: one error says so.
    if (!alone && !IsGameFolder(source.string())) {
        result.m_Ran = true;
        result.m_Problems.push_back({ECheckSeverity::Error, given,
                                     "no product archive (Molvix.dat or Molvix.zip) and no library: this is not a "
                                     "game folder, and a session would have nothing to load"});
        return result;
    }
    fs::path work;
    if (!MakeWorkFolder(work, result.m_Failure))
        return result;
    CCheckSetup setup;
    setup.m_Copy = work / "game";
    setup.m_Subject = given;
    setup.m_Alone = alone;
    // Files are named as the folder or archive was given.
    const fs::path named = fs::path(given).lexically_normal();
    bool copied;
    if (alone) {
        const fs::path product = setup.m_Copy / "Molvix.dat";
        setup.m_Names = {{product, named}, {setup.m_Copy, named.parent_path()}};
        fs::create_directories(setup.m_Copy, failed);
        copied = fs::copy_file(source, product, failed);
        if (!copied)
            result.m_Failure = "cannot copy " + given + ": " + failed.message();
    } else {
        setup.m_Names = {{setup.m_Copy, named}};
        copied = CopyGameFolder(source, setup.m_Copy, result.m_Failure);
    }
    if (!copied) {
        fs::remove_all(work, failed);
        return result;
    }
    return RunCheck(work, setup);
}

} // namespace

size_t CCheckResult::CountOf(ECheckSeverity severity) const
{
    return size_t(std::count_if(m_Problems.begin(), m_Problems.end(),
                                [&](const CCheckProblem& problem) { return problem.m_Severity == severity; }));
}

std::string FormatCheckProblem(const CCheckProblem& problem)
{
    return problem.m_Location + (problem.m_Severity == ECheckSeverity::Error ? ": error: " : ": warning: ") +
           problem.m_Message;
}

bool IsGameFolder(const std::string& folder)
{
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (EqualNoCase(name, "Molvix.dat") || EqualNoCase(name, "Molvix.zip"))
            return true;
        for (const char* library : kGameLibraryNames)
            if (name == library)
                return true;
    }
    return false;
}

CCheckResult CheckGameFolder(const std::string& folder) { return CheckCopy(folder, false); }

CCheckResult CheckArchive(const std::string& archive) { return CheckCopy(archive, true); }
