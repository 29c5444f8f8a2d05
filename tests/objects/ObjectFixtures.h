/*
 * Provides small persistent classes for object-model tests, with helpers that carry objects to and
 * from property text and binary records. A class binds its members to property names and defaults
 * in DeclareProperties, prepares them in its constructor and releases them in its destructor. Its
 * static descriptor names the class and its base, and a registrar at namespace scope takes that
 * descriptor before a test runs. The helpers work on property files held in memory, so a test can
 * write an object, change the bytes and read them back.
 */
#pragma once

// Persistent classes for the object-model tests: every property type, a class tree
// of actions for object properties, and a flat sub-object.

#include "objects/classes/ClassRegistry.h"
#include "objects/lists/NamedStringList.h"
#include "objects/properties/PropertyDeclarer.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"

#include <cstring>
#include <string>

// The list behind the test choices.
inline CNamedStringList& BlendModes()
{
    // Built on the first call, so the list is ready even if asked for during static
    // initialisation. It is never deleted, which keeps the pointer given to the Blend property
    // valid until the process ends.
    static CNamedStringList* s_pList = [] {
        auto* list = new CNamedStringList();
        list->Add("Normal", 0);
        list->Add("Transparent Mask", 1);
        list->Add("Effects/Additive", 2);
        return list;
    }();
    return *s_pList;
}

class CTestAction : public CObject
{
    ZM_DECLARE_CLASS(CTestAction);

public:
    // Constructors run base first, so a CTestActionSwitchPage makes this call for CTestAction and
    // then again for itself. The destructors release in the opposite order, while the members of
    // their own class still exist.
    CTestAction() { InitDeclaredProperties(); }
    ~CTestAction() override { ReleaseDeclaredProperties(); }
    CStr m_ActionName;
};

inline void CTestAction::DeclareProperties(CPropertyDeclarer<CTestAction>& d)
{
    d.String("Action Name", &CTestAction::m_ActionName, "", "Shown in the editor").Listed();
}
inline CClassDescriptor* CTestAction::GetStaticDescriptor()
{
    // Only this descriptor is marked abstract; the derived actions name CTestAction as their base
    // and keep the default kind.
    return DescribeClass<CTestAction, CObject, EClassKind::Abstract>("CTestAction", 0);
}

class CTestActionSwitchPage : public CTestAction
{
    ZM_DECLARE_CLASS(CTestActionSwitchPage);

public:
    CTestActionSwitchPage() { InitDeclaredProperties(); }
    ~CTestActionSwitchPage() override { ReleaseDeclaredProperties(); }
    // Has no initialiser, so it must not be read before the constructor has called
    // InitDeclaredProperties.
    int32_t m_Page;
};

inline void CTestActionSwitchPage::DeclareProperties(CPropertyDeclarer<CTestActionSwitchPage>& d)
{
    d.Int("Page", &CTestActionSwitchPage::m_Page, 1, {1, 99}, "Page to show").Listed();
}
inline CClassDescriptor* CTestActionSwitchPage::GetStaticDescriptor()
{
    return DescribeClass<CTestActionSwitchPage, CTestAction>("CTestActionSwitchPage", 0);
}

class CTestActionMultiple : public CTestAction
{
    ZM_DECLARE_CLASS(CTestActionMultiple);

public:
    CTestActionMultiple() { InitDeclaredProperties(); }
    ~CTestActionMultiple() override { ReleaseDeclaredProperties(); }
    // The elements point to the base action, so a multiple action can hold page switches and
    // further multiple actions, nested to any depth.
    CRecordArray<CObjectPtr<CTestAction>> m_Actions;
};

inline void CTestActionMultiple::DeclareProperties(CPropertyDeclarer<CTestActionMultiple>& d)
{
    d.RecordArray("Actions", &CTestActionMultiple::m_Actions, ObjectElement<CTestAction>("Action"), "Run in order")
        .MemberName("m_Actions");
}
inline CClassDescriptor* CTestActionMultiple::GetStaticDescriptor()
{
    return DescribeClass<CTestActionMultiple, CTestAction>("CTestActionMultiple", 0);
}

// Not an action: an object property that requires an action refuses it.
class CTestOffset : public CObject
{
    ZM_DECLARE_CLASS(CTestOffset);

public:
    CTestOffset() { InitDeclaredProperties(); }
    ~CTestOffset() override { ReleaseDeclaredProperties(); }
    int32_t m_X;
    int32_t m_Y;
};

inline void CTestOffset::DeclareProperties(CPropertyDeclarer<CTestOffset>& d)
{
    d.Int("Offset X", &CTestOffset::m_X, 0, {}, "Right");
    d.Int("Offset Y", &CTestOffset::m_Y, 0, {}, "Down");
}
inline CClassDescriptor* CTestOffset::GetStaticDescriptor()
{
    return DescribeClass<CTestOffset, CObject>("CTestOffset", 0);
}

class CTestItem : public CObject
{
    ZM_DECLARE_CLASS(CTestItem);

public:
    CTestItem() { InitDeclaredProperties(); }
    ~CTestItem() override { ReleaseDeclaredProperties(); }
    CStr m_Label;
    int32_t m_Value;
};

inline void CTestItem::DeclareProperties(CPropertyDeclarer<CTestItem>& d)
{
    d.String("Label", &CTestItem::m_Label, "item", "Text");
    d.Int("Value", &CTestItem::m_Value, 7, {}, "Number");
}
inline CClassDescriptor* CTestItem::GetStaticDescriptor() { return DescribeClass<CTestItem, CObject>("CTestItem", 0); }

// Masks for two properties that share the widget's m_Flags: visible alone is 0x1, both together
// are 0x5. They must not overlap, or changing one property would change the other.
enum : uint32_t
{
    kWidgetVisible = 0x1,
    kWidgetLocked = 0x4,
};

// One property of every type.
class CTestWidget : public CObject
{
    ZM_DECLARE_CLASS(CTestWidget);

public:
    CTestWidget() { InitDeclaredProperties(); }
    ~CTestWidget() override { ReleaseDeclaredProperties(); }

    // The counter lets a test tell a value that came through the setter from one written straight
    // into m_Blend.
    void SetBlend(int32_t index)
    {
        ++m_BlendSetterCalls;
        m_Blend = index;
    }

    int32_t m_Width;
    uint32_t m_Port;
    uint8_t m_Enabled;
    // Two properties cover one bit each, so the initialiser gives the remaining bits a known value
    // before the constructor body runs.
    uint32_t m_Flags = 0;
    float m_Scale;
    CStr m_Caption;
    CStr m_Notes;
    int32_t m_Blend;
    int m_BlendSetterCalls = 0;
    CObjectPtr<CTestAction> m_pAction;
    CObjectPtr<CTestOffset> m_pOffset;
    CIntPair m_Position;
    CRecordArray<int32_t> m_Ids;
    CObjectArray<CTestItem> m_Items;
};

inline void CTestWidget::DeclareProperties(CPropertyDeclarer<CTestWidget>& d)
{
    d.Int     ("Size/Width",  &CTestWidget::m_Width,    100,          {0, 99999}, "Width").Unit("Pixels").Listed();
    // The default, the largest uint32_t, lies outside the range 0 to 65535 and is also the named
    // value, so it cannot be confused with a port in that range. The member must stay unsigned and
    // 32 bits wide to hold it.
    d.NamedInt("Port Number", &CTestWidget::m_Port,     4294967295u,  {0, 65535}, "Port").NamedValue(4294967295u, "Default Port");
    d.Byte    ("Enabled",     &CTestWidget::m_Enabled,  true,                     "Reacts to input");
    d.FlagBit ("Visible",     &CTestWidget::m_Flags,    true,         kWidgetVisible, "Shown");
    d.FlagBit ("Locked",      &CTestWidget::m_Flags,    false,        kWidgetLocked,  "Fixed");
    d.Float   ("Scale",       &CTestWidget::m_Scale,    1.0f,         {0.1f, 8.0f}, "Zoom");
    d.String  ("Caption",     &CTestWidget::m_Caption,  "Untitled",               "Title").Listed();
    d.String  ("Notes",       &CTestWidget::m_Notes,    nullptr,                  "Free text").OldName("Remarks");
    // The default is given as a name that BlendModes lists with the number 0; renaming that entry
    // means changing it here too.
    d.Choice  ("Render/Blend", &CTestWidget::m_Blend,   "Normal",     &BlendModes(), "How it is drawn").Setter(&CTestWidget::SetBlend);
    d.Object  ("Action",      &CTestWidget::m_pAction,  nullptr,                  "Run on click");
    d.Object  ("Offset",      &CTestWidget::m_pOffset,  nullptr,                  "Moves the widget");
    d.IntPair ("Position",    &CTestWidget::m_Position, {0, 0},                   "Where");
    d.RecordArray("Ids",      &CTestWidget::m_Ids,      IntElement("Id"),         "Identifiers");
    d.ObjectArray("Items",    &CTestWidget::m_Items,                              "Entries");
}
inline CClassDescriptor* CTestWidget::GetStaticDescriptor()
{
    return DescribeClass<CTestWidget, CObject>("CTestWidget", 0);
}

// Inline variables, so there is one registrar per class however many test sources include this
// header. The base action is defined ahead of the actions derived from it.
inline CClassRegistrar g_TestActionRegistrar(CTestAction::GetStaticDescriptor());
inline CClassRegistrar g_TestActionSwitchPageRegistrar(CTestActionSwitchPage::GetStaticDescriptor());
inline CClassRegistrar g_TestActionMultipleRegistrar(CTestActionMultiple::GetStaticDescriptor());
inline CClassRegistrar g_TestOffsetRegistrar(CTestOffset::GetStaticDescriptor());
inline CClassRegistrar g_TestItemRegistrar(CTestItem::GetStaticDescriptor());
inline CClassRegistrar g_TestWidgetRegistrar(CTestWidget::GetStaticDescriptor());

// Property text over memory.
inline std::string WriteText(const CObject& object)
{
    CPropertyFile file;
    auto* memory = new CMemoryFile();
    file.Attach(memory, 0, true);
    object.WritePropertyBlock(file, true);
    const int32_t size = file.GetSize();
    std::string text(size_t(size), '\0');
    // The text is read back through the file that wrote it, so the position has to return to the
    // start first.
    file.Seek(0);
    file.Read(text.data(), size);
    return text;
}

// A property file reading the given text.
inline void AttachText(CPropertyFile& file, const std::string& text, EPropertySource source = EPropertySource::Own)
{
    // An empty text still gets a block of one byte, because malloc(0) may return null, which
    // memcpy must not be given; the size passed on stays 0. The block is a copy, so the caller's
    // string need not outlive the property file.
    void* block = std::malloc(text.size() ? text.size() : 1);
    std::memcpy(block, text.data(), text.size());
    file.Attach(new CMemoryFile(block, int(text.size())), FILE_READ, true);
    file.SetSource(source);
}

// The object's binary record.
inline std::string Record(const CObject& object)
{
    CPropertyFile file;
    file.Attach(new CMemoryFile(), FILE_WRITE, true);
    object.WriteBinary(file);
    // A record may contain zero bytes, so use the string's length and do not treat it as C text.
    std::string bytes(size_t(file.GetSize()), '\0');
    file.Seek(0);
    file.Read(bytes.data(), int32_t(bytes.size()));
    return bytes;
}

// Reads the object from a binary record; false when the read fails.
inline bool ReadRecord(CObject& object, const std::string& bytes)
{
    CPropertyFile file;
    // AttachText suits binary data too, as it copies by length and does not stop at a zero byte.
    AttachText(file, bytes);
    return object.ReadBinary(file);
}

// Reads one object (class line first) from the text; null when the read fails.
inline CObject* ReadObjectText(const std::string& text, EPropertySource source = EPropertySource::Own)
{
    CPropertyFile file;
    AttachText(file, text, source);
    // The property file ends with this function, while the object is handed on as a plain pointer
    // that nothing here deletes.
    return ReadObjectFromPropertyFile(file);
}

// Lines joined with CR LF.
inline std::string Lines(std::initializer_list<const char*> lines)
{
    // The last line gets its CR LF as well: "A" and "B" give "A\r\nB\r\n", and an empty list gives
    // an empty string. No entry may be null.
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
