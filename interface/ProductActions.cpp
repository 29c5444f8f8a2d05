/*
 * Carries out the menu actions that change the library's state or reach the system, each in one
 * Execute call whose bool is the action's result. The flag actions meet in the CApiState
 * singleton: a setter writes there and the matching getter returns the value, so a change shows at
 * once within the run. The mail-order action is the only one with several stages: it loads a text,
 * replaces its tokens, writes a temporary file and asks the desktop to open it. The descriptors
 * and registrars at the end make the classes known by name.
 */
#include "interface/ProductActions.h"

#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "interface/ApiState.h"
#include "interface/RegistryKeys.h"
#include "objects/classes/ClassRegistry.h"
#include "platform/DiskFileHandle.h"
#include "platform/DiskFileInfo.h"
#include "platform/ProcessPaths.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/DesktopShell.h"
#include "runtime/os/RegistryNumbers.h"

#include <vector>

namespace {

// The whole file through the virtual file system; false when it does not open or read.
bool ReadWholeFile(const char* name, int32_t limit, CStr& text)
{
    // The caller's text is assigned only at the very end, so it is unchanged whenever this returns
    // false.
    CFileBuf file;
    if (!file.Open(name, FILE_READ | FILE_LOAD_TO_MEMORY))
        return false;
    const int32_t size = file.GetSize();
    // The negative case must be refused before the cast to size_t below, which would turn it into
    // a huge number. The limit itself is allowed: with 1048576, a file of 1048576 bytes passes and
    // one of 1048577 does not.
    if (size < 0 || size > limit)
        return false;
    // One zero byte more than the file holds, so a 10-byte file gets 11 bytes and an empty file
    // still has a valid buffer.
    std::vector<char> bytes(size_t(size) + 1, 0);
    // An empty file skips the read and succeeds with an empty text. A short read is a failure, so
    // a caller never gets part of a form.
    if (size > 0 && file.Read(bytes.data(), size) != size)
        return false;
    file.Close();
    // The length passed is the file's, so the extra zero byte is not counted as text.
    text.Assign(bytes.data(), unsigned(size));
    return true;
}

} // namespace

// Back to the game.

CFormActionReturnToGame::CFormActionReturnToGame() { InitDeclaredProperties(); }

CFormActionReturnToGame::~CFormActionReturnToGame() { ReleaseDeclaredProperties(); }

void CFormActionReturnToGame::DeclareProperties(CPropertyDeclarer<CFormActionReturnToGame>&) {}

bool CFormActionReturnToGame::Execute()
{
    // The action only asks for the end of the session; what follows from it is left to CApiState.
    CApiState::GetInstance().EndMenuSession();
    return true;
}

// The mail-order form.

CFormActionOpenPayByMailForm::CFormActionOpenPayByMailForm() { InitDeclaredProperties(); }

CFormActionOpenPayByMailForm::~CFormActionOpenPayByMailForm() { ReleaseDeclaredProperties(); }

void CFormActionOpenPayByMailForm::DeclareProperties(CPropertyDeclarer<CFormActionOpenPayByMailForm>&) {}

bool CFormActionOpenPayByMailForm::Execute()
{
    CStr text;
    if (!ReadWholeFile(kFormPath, kMaxFormBytes, text))
        return false;
    // Without a host window the form is still written and opened, with its tokens left as they
    // stand.
    if (const CFormHostWindow* host = CFormHostWindow::GetInstance())
        host->SubstituteTokens(text);

    // A new file of a name nobody can guess, made where only this user writes, never
    // through a link; wide text is written whole, two bytes a character.
    CStr folder, path;
    // Measured after the substitution, which can change the length of the text. 500 characters
    // make 500 bytes when narrow and 1000 when wide.
    const size_t bytes = size_t(text.GetLength()) * (text.IsWide() ? 2 : 1);
    // The order matters: the first call fills the folder that the second one writes into, and the
    // second gives back in path the name of the file it made.
    if (!PlatformGetOwnTempFolder(&folder) ||
        !PlatformWriteNewTempFile(folder.GetText(), CApiState::GetInstance().m_ApplicationName.ToNarrowText().GetText(),
                                  ".txt", text.GetText(), bytes, path))
        return false;
    // Once the handler has started, the file has to stay, because the other program may read it
    // long after this method has returned.
    if (ShellOpen(path.GetText()))
        return true;
    PlatformRemoveFile(path.GetText());
    return false;
}

// The AlwaysConnected flag.

CFormActionSetAlwaysConnectedToInternetFlagState::CFormActionSetAlwaysConnectedToInternetFlagState()
{
    InitDeclaredProperties();
}

CFormActionSetAlwaysConnectedToInternetFlagState::~CFormActionSetAlwaysConnectedToInternetFlagState()
{
    ReleaseDeclaredProperties();
}

void CFormActionSetAlwaysConnectedToInternetFlagState::DeclareProperties(
    CPropertyDeclarer<CFormActionSetAlwaysConnectedToInternetFlagState>& d)
{
    // Held as a byte rather than a bool; Execute decides what its values mean.
    d.Byte("New State", &CFormActionSetAlwaysConnectedToInternetFlagState::m_NewState, false, "The flag's new state").Listed();
}

bool CFormActionSetAlwaysConnectedToInternetFlagState::Execute()
{
    // Any non-zero byte means set, so 1 and 2 both end up as 1 in the registry.
    const bool state = m_NewState != 0;
    // Set before the registry is touched, so the getter sees the new state whatever becomes of the
    // write.
    CApiState::GetInstance().m_AlwaysConnected = state;
    // A failed write keeps the flag for this run only.
    WriteRegistryDword(GetGlobalRegistryKey().GetText(), "AlwaysConnected", state ? 1u : 0u);
    return true;
}

CFormActionGetAlwaysConnectedToInternetFlagState::CFormActionGetAlwaysConnectedToInternetFlagState()
{
    InitDeclaredProperties();
}

CFormActionGetAlwaysConnectedToInternetFlagState::~CFormActionGetAlwaysConnectedToInternetFlagState()
{
    ReleaseDeclaredProperties();
}

void CFormActionGetAlwaysConnectedToInternetFlagState::DeclareProperties(
    CPropertyDeclarer<CFormActionGetAlwaysConnectedToInternetFlagState>&)
{
}

// The result is the flag itself: false means that the flag is clear, not that the action failed.
bool CFormActionGetAlwaysConnectedToInternetFlagState::Execute() { return CApiState::GetInstance().m_AlwaysConnected; }

// The LastWebAccessSuccess flag.

CFormActionSetLastWebAccessSuccessFlagState::CFormActionSetLastWebAccessSuccessFlagState() { InitDeclaredProperties(); }

CFormActionSetLastWebAccessSuccessFlagState::~CFormActionSetLastWebAccessSuccessFlagState()
{
    ReleaseDeclaredProperties();
}

void CFormActionSetLastWebAccessSuccessFlagState::DeclareProperties(
    CPropertyDeclarer<CFormActionSetLastWebAccessSuccessFlagState>& d)
{
    d.Byte("New State", &CFormActionSetLastWebAccessSuccessFlagState::m_NewState, false, "The flag's new state").Listed();
}

bool CFormActionSetLastWebAccessSuccessFlagState::Execute()
{
    // Reduced to true or false as in the other setter, but with no registry write after it.
    CApiState::GetInstance().m_LastWebAccessSuccess = m_NewState != 0;
    return true;
}

CFormActionGetLastWebAccessSuccessFlagState::CFormActionGetLastWebAccessSuccessFlagState() { InitDeclaredProperties(); }

CFormActionGetLastWebAccessSuccessFlagState::~CFormActionGetLastWebAccessSuccessFlagState()
{
    ReleaseDeclaredProperties();
}

void CFormActionGetLastWebAccessSuccessFlagState::DeclareProperties(
    CPropertyDeclarer<CFormActionGetLastWebAccessSuccessFlagState>&)
{
}

// Here too the result is the answer, so a form can branch on it directly.
bool CFormActionGetLastWebAccessSuccessFlagState::Execute() { return CApiState::GetInstance().m_LastWebAccessSuccess; }

// Minimising.

CFormActionMinimizeApplication::CFormActionMinimizeApplication() { InitDeclaredProperties(); }

CFormActionMinimizeApplication::~CFormActionMinimizeApplication() { ReleaseDeclaredProperties(); }

void CFormActionMinimizeApplication::DeclareProperties(CPropertyDeclarer<CFormActionMinimizeApplication>&) {}

bool CFormActionMinimizeApplication::Execute()
{
    BringDesktopToFront();
    return true;
}

// Descriptors.

CClassDescriptor* CFormActionReturnToGame::GetStaticDescriptor()
{
    // Each of the seven descriptors names CFormAction as the base and passes the class's own C++
    // name as text. Keep the two alike when an action is copied or renamed.
    return DescribeFormClass<CFormActionReturnToGame, CFormAction>("CFormActionReturnToGame");
}
CClassDescriptor* CFormActionOpenPayByMailForm::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionOpenPayByMailForm, CFormAction>("CFormActionOpenPayByMailForm");
}
CClassDescriptor* CFormActionSetAlwaysConnectedToInternetFlagState::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionSetAlwaysConnectedToInternetFlagState, CFormAction>(
        "CFormActionSetAlwaysConnectedToInternetFlagState");
}
CClassDescriptor* CFormActionGetAlwaysConnectedToInternetFlagState::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionGetAlwaysConnectedToInternetFlagState, CFormAction>(
        "CFormActionGetAlwaysConnectedToInternetFlagState");
}
CClassDescriptor* CFormActionSetLastWebAccessSuccessFlagState::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionSetLastWebAccessSuccessFlagState, CFormAction>(
        "CFormActionSetLastWebAccessSuccessFlagState");
}
CClassDescriptor* CFormActionGetLastWebAccessSuccessFlagState::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionGetLastWebAccessSuccessFlagState, CFormAction>(
        "CFormActionGetLastWebAccessSuccessFlagState");
}
CClassDescriptor* CFormActionMinimizeApplication::GetStaticDescriptor()
{
    return DescribeFormClass<CFormActionMinimizeApplication, CFormAction>("CFormActionMinimizeApplication");
}

// An action needs its own registrar here besides its descriptor. Within this file they are built
// from top to bottom.
static CClassRegistrar s_ReturnToGameRegistrar(CFormActionReturnToGame::GetStaticDescriptor());
static CClassRegistrar s_OpenPayByMailFormRegistrar(CFormActionOpenPayByMailForm::GetStaticDescriptor());
static CClassRegistrar s_SetAlwaysConnectedRegistrar(CFormActionSetAlwaysConnectedToInternetFlagState::GetStaticDescriptor());
static CClassRegistrar s_GetAlwaysConnectedRegistrar(CFormActionGetAlwaysConnectedToInternetFlagState::GetStaticDescriptor());
static CClassRegistrar s_SetLastWebAccessRegistrar(CFormActionSetLastWebAccessSuccessFlagState::GetStaticDescriptor());
static CClassRegistrar s_GetLastWebAccessRegistrar(CFormActionGetLastWebAccessSuccessFlagState::GetStaticDescriptor());
static CClassRegistrar s_MinimizeApplicationRegistrar(CFormActionMinimizeApplication::GetStaticDescriptor());
