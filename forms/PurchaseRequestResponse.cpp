/*
 * Turns the bytes of a server's reply into an object that holds a title, a message and the next
 * step to take. The body must open with the class name; it is then copied with a terminator,
 * wrapped in a memory file and read by the general object reader. The object is accepted only when
 * its class is exactly the expected one, and a reply that fails one of these steps gives null.
 */
#include "forms/PurchaseRequestResponse.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/lists/StaticNameList.h"
#include "objects/properties/PropertyDeclarer.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/MemoryFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kClassName[] = "CPurchaseRequestResponse";
// sizeof counts the terminating zero, which a reply does not have after the name: 25 - 1 = 24
// bytes are compared.
constexpr uint32_t kClassNameLength = sizeof kClassName - 1;

} // namespace

CStaticNameList& GetNavigationModeList()
{
    // The last row is told apart by its null name, as its value 0 is also that of a real mode. A
    // new mode goes before it.
    static const CStaticNameRow s_Rows[] = {
        {kNavigationReturnToOrderForm, "Return To Order Form", nullptr},
        {kNavigationClosePurchaseWindow, "Close Purchase Window", nullptr},
        {kNavigationAutoRepost, "AutoRepost Form", nullptr},
        {0, nullptr, nullptr},
    };
    // A local static is built at the first call, so the list is ready even when it is asked for
    // during static initialization.
    static CStaticNameList s_List(s_Rows);
    return s_List;
}

using CReply = CPurchaseRequestResponse;

CPurchaseRequestResponse::CPurchaseRequestResponse() { InitDeclaredProperties(); }

CPurchaseRequestResponse::~CPurchaseRequestResponse() { ReleaseDeclaredProperties(); }

void CPurchaseRequestResponse::DeclareProperties(CPropertyDeclarer<CPurchaseRequestResponse>& d)
{
    d.String  ("New Window Title",    &CReply::m_NewWindowTitle,    "Unknown Error");
    d.String  ("Message From Server", &CReply::m_MessageFromServer, "The game encountered an unknown error while processing your order.  Please try again");
    d.Choice  ("Navigation Mode",     &CReply::m_NavigationMode,    "Return To Order Form", &GetNavigationModeList());
    d.NamedInt("WebForm Page",        &CReply::m_WebFormPage,       1, {},                   "If the Navigation mode is \"Return To Order Form\" this indicates which page to turn to.");
}

CPurchaseRequestResponse* CPurchaseRequestResponse::ReadReply(const void* body, uint32_t size)
{
    // The class name first, with its case; a body of the name alone passes this test
    // and is then read like any other.
    if (!body || size < kClassNameLength || std::memcmp(body, kClassName, kClassNameLength) != 0)
        return nullptr;
    // The reader stops a line at a zero byte: the copy ends with one.
    auto* text = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (!text)
        return nullptr;
    std::memcpy(text, body, size);
    text[size] = '\0';
    CPropertyFile file;
    // Set before anything is read, so that it holds for the whole text.
    file.SetSource(EPropertySource::Untrusted);
    if (!file.Attach(new CMemoryFile(text, int32_t(size + 1)), FILE_READ, true))
        return nullptr;
    std::unique_ptr<CObject> object(ReadObjectFromPropertyFile(file));
    // Comparing descriptors for equality turns down derived classes too, and it is what makes the
    // cast below valid. A rejected object is freed by the unique_ptr.
    if (!object || object->GetClassDescriptor() != GetStaticDescriptor())
        return nullptr;
    return static_cast<CPurchaseRequestResponse*>(object.release());
}

CClassDescriptor* CPurchaseRequestResponse::GetStaticDescriptor()
{
    return DescribeClass<CPurchaseRequestResponse, CObject>("CPurchaseRequestResponse", 0.0f);
}

static CClassRegistrar s_Registrar(CPurchaseRequestResponse::GetStaticDescriptor());
