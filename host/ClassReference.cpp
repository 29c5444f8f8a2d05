/*
 * Writes a Markdown reference of the classes that a menu's files may name and puts it between two
 * markers of a document. WriteClassReference takes the families in order, looks up the registered
 * concrete classes of their bases and writes one section per family. Each class becomes a table
 * built from its property declarations and a temporary instance. The classes those properties hold
 * are collected on the way, and the ones not yet listed form a last section. The registry must be
 * filled before the call, since a base it does not know is skipped.
 */
#include "host/ClassReference.h"

#include "graphics/frames/ColorPropertyDecl.h"
#include "graphics/text/TrueTypeFontList.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/classes/Object.h"
#include "objects/classes/PropertyDecl.h"
#include "forms/GuiFormsLibrary.h"
#include "objects/libraries/FontLibrary.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/ResourceLibrary.h"
#include "objects/libraries/SequenceLibrary.h"
#include "windows/SkinThemeLibrary.h"
#include "objects/lists/ListInterface.h"
#include "objects/lists/NamedStringList.h"
#include "runtime/files/FileList.h"
#include "objects/properties/ByteProperty.h"
#include "objects/properties/ChoiceProperty.h"
#include "objects/properties/FloatProperty.h"
#include "objects/properties/IntPairProperty.h"
#include "objects/properties/IntProperty.h"
#include "objects/properties/ObjectArrayProperty.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "objects/properties/RecordArrayProperty.h"
#include "objects/properties/StringProperty.h"
#include "runtime/strings/Str.h"

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

// One section of the reference. Base slots left over are null and are skipped; a null introduction
// leaves the heading alone, as with "Configuration values".
struct CFamily
{
    const char* m_Heading;
    const char* m_Introduction;
    const char* m_Bases[4];
};

// The classes a menu's files name, by the file that names them. A class derived from a
// family's base belongs to the first family that takes it.
constexpr CFamily kFamilies[] = {
    {"Forms and controls",
     "A form file (`.guiform.txt`) holds one `CForm`; each entry of its \"Fields\" is a page, and pages and "
     "controls hold further controls in \"Child Controls\".",
     {"CForm", "CFormControl"}},
    {"Actions",
     "Pages, buttons, web controls and other actions hold actions: the class name after the key, then the "
     "action's block.",
     {"CFormAction"}},
    {"Skins", "A skin file (`.JWindowSkin`) holds one of these.", {"CSkinTheme"}},
    {"Fonts", "A font file (`.FONT.TXT`) holds one of these; a bitmap font's glyphs are an animation of class "
              "`CFontBitmapData`.",
     {"CFont", "CFontBitmapData"}},
    {"Pictures", "The property file of a picture (`<picture>.txt` beside its image).", {"CStandAloneFrame"}},
    {"Animations", "The property file of an animation (`-<name>/Properties.txt`).", {"CSequence"}},
    {"Catalogue and configuration",
     "Game records (`.gameinfo.txt`), game lists (`.applicationlist.txt`), the manager record "
     "(`.managerinfo.txt`), version records (`.version.txt`) and name/value lists (`.nameval.txt`).",
     {"CMolvixApplicationInformation", "CMolvixApplicationList", "CMolvixManagerData", "CAssetVersionInfo"}},
    {"Configuration values", nullptr, {"CNameValuePairList"}},
    {"Server replies", "What a web post control's server answers.", {"CPurchaseRequestResponse"}},
};

constexpr char kRecordsHeading[] = "Records inside other objects";
constexpr char kRecordsIntroduction[] = "Classes that appear only as a property of another class listed here.";

// A null text becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string Text(const CStr& text) { return text.GetText() ? std::string(text.GetText()) : std::string(); }

// A cell of a Markdown table: one line, bars escaped.
std::string Cell(const std::string& text)
{
    std::string cell;
    bool blank = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            // A run of blanks is only remembered here and written as one blank when a visible
            // character follows, so leading and trailing runs vanish. A text of blank, "a", line
            // break, "|b" and blank comes out as "a \|b".
            blank = !cell.empty();
            continue;
        }
        if (blank)
            cell += ' ';
        blank = false;
        if (c == '|')
            cell += '\\';
        cell += c;
    }
    return cell;
}

// Built piece by piece: gcc 12 warns falsely on a literal added before a string.
std::string Backticked(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '`';
    out += text;
    out += '`';
    return out;
}

// The word for an empty value stands without backticks, which tells it apart from a value that is
// spelled "empty".
std::string Code(const std::string& text) { return text.empty() ? "empty" : Backticked(Cell(text)); }

// Null and empty names are passed over without leaving a stray comma. An empty result tells the
// callers that there is nothing to enumerate, and they then use a more general wording.
std::string NamesOf(CListInterface& list)
{
    std::string names;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = list.GetItemName(int32_t(i));
        if (!name || !*name)
            continue;
        if (!names.empty())
            names += ", ";
        names += Backticked(name);
    }
    return names;
}

// The items of a list fixed in code, or the library the names come from.
std::string ChoiceText(const CChoiceProperty& decl, const void* target)
{
    CListInterface* list = decl.GetList(target);
    if (!list)
        return "a name";
    // The list is recognised by its address, which works because GetTrueTypeFontList() returns the
    // same object each time. Tested this early, the wording does not depend on which fonts have
    // been loaded.
    if (list == &GetTrueTypeFontList())
        return "the name of a TrueType font file below `Resources/`";
    // The libraries take their names when a session opens them.
    const std::pair<CListInterface*, const char*> libraries[] = {
        {&GetFrameLibrary(), "a picture's name"},
        {&GetFontLibrary(), "a font's name"},
        {&GetSequenceLibrary(), "an animation's name"},
        {&GetSkinThemeLibrary(), "a skin's name"},
        {&GetGuiFormsLibrary(), "a form's name"},
    };
    // Also matched by address, and ahead of the general cases below, so that each of these gets
    // its own wording instead of a list of the items it holds at the moment.
    for (const auto& [library, text] : libraries)
        if (list == library)
            return text;
    if (dynamic_cast<CResourceLibraryBase*>(list))
        return "the name of an item of the \"" + Text(list->GetListName()) + "\" library";
    const std::string names = NamesOf(*list);
    return names.empty() ? "a name" : "one of " + names;
}

std::string ClassOf(const CClassDescriptor* descriptor)
{
    return descriptor && descriptor->GetName() ? Backticked(descriptor->GetName()) : "an object";
}

// Gives nothing where the limits say nothing: when both are equal, or when they cover everything
// from lowest to highest. With the 32-bit limits that KindOf passes, 0 and 100 give " from 0 to
// 100", 0 and 0 give an empty text, and 0 and INT32_MAX are still written out, since only one side
// is open.
std::string IntRange(int64_t minimum, int64_t maximum, int64_t lowest, int64_t highest)
{
    if (minimum == maximum || (minimum <= lowest && maximum >= highest))
        return "";
    return " from " + std::to_string(minimum) + " to " + std::to_string(maximum);
}

// What a property's text may be.
std::string KindOf(const CPropertyDecl& decl, const void* target)
{
    // The first cast that succeeds decides the wording. A declaration type derived from another
    // one tested here must therefore come before its base, or it would be described as the base.
    if (auto* choice = dynamic_cast<const CChoiceProperty*>(&decl))
        return ChoiceText(*choice, target);
    if (dynamic_cast<const CByteProperty*>(&decl) || dynamic_cast<const CFlagBitProperty*>(&decl))
        return "0 or 1";
    if (auto* integer = dynamic_cast<const CIntProperty*>(&decl))
        return "a whole number" + IntRange(integer->GetMinimum(), integer->GetMaximum(), INT32_MIN, INT32_MAX) +
               (integer->GetUnit().IsNotEmpty() ? " (" + Text(integer->GetUnit()) + ")" : "");
    if (auto* named = dynamic_cast<const CIntNamedValuesProperty*>(&decl)) {
        const std::string names = named->GetNamedValues() ? NamesOf(*named->GetNamedValues()) : std::string();
        return "a whole number, 0 or above" + (names.empty() ? std::string() : ", or " + names);
    }
    if (dynamic_cast<const CFloatProperty*>(&decl))
        return "a number";
    if (dynamic_cast<const CIntPairProperty*>(&decl))
        return "two whole numbers `x,y`";
    if (auto* colour = dynamic_cast<const CColorPropertyDecl*>(&decl))
        return colour->HasAlpha() ? "a colour `red,green,blue,alpha`" : "a colour `red,green,blue`";
    if (dynamic_cast<const CStringProperty*>(&decl))
        return "text";
    if (auto* pointer = dynamic_cast<const CObjectPointerProperty*>(&decl))
        return "one " + ClassOf(pointer->GetRequiredBase()) + " (its class name, then its block)";
    if (auto* array = dynamic_cast<const CObjectArrayProperty*>(&decl))
        return "a list of " + ClassOf(array->GetItemClass());
    if (auto* records = dynamic_cast<const CRecordArrayProperty*>(&decl)) {
        const CPropertyDecl* element = records->GetElementDecl();
        // The element is described without an object, as there is no entry at hand; a choice
        // inside it has its list asked for with a null target. An element named "Item" that holds
        // a float gives: a list, each entry under "Item": a number.
        std::string kind = element ? KindOf(*element, nullptr) : "values";
        return "a list, each entry under \"" + (element ? std::string(element->GetName()) : std::string()) +
               "\": " + kind;
    }
    return "see the class";
}

// Reads the default out of the object, so the declarations must have been reset on it first, as
// WriteClass does. A choice is not reset there, which is why its text comes from the declaration
// and not from the object.
std::string DefaultOf(const CPropertyDecl& decl, const CObject& object)
{
    if (!decl.IsSingleValue())
        return "none";
    // An object has no one-line text, so the class of the object that the fresh instance points to
    // is shown, or "none" for a null pointer.
    if (auto* pointer = dynamic_cast<const CObjectPointerProperty*>(&decl))
        return pointer->GetObject(&object) ? ClassOf(pointer->GetObject(&object)->GetClassDescriptor()) : "none";
    if (auto* choice = dynamic_cast<const CChoiceProperty*>(&decl))
        return Code(choice->GetDefaultName() ? choice->GetDefaultName() : "");
    CStr value;
    decl.ValueToString(&object, value);
    return Code(Text(value));
}

// The classes a property may hold, for the records section.
void AddHeldClasses(const CPropertyDecl& decl, std::vector<const CClassDescriptor*>& held)
{
    // The same class may be added many times; WriteClassReference sorts out repeats. An array of
    // records is unwrapped through its element declaration, to any depth, until a pointer or an
    // object array turns up. Other properties add nothing.
    if (auto* pointer = dynamic_cast<const CObjectPointerProperty*>(&decl))
        held.push_back(pointer->GetRequiredBase());
    else if (auto* array = dynamic_cast<const CObjectArrayProperty*>(&decl))
        held.push_back(array->GetItemClass());
    else if (auto* records = dynamic_cast<const CRecordArrayProperty*>(&decl); records && records->GetElementDecl())
        AddHeldClasses(*records->GetElementDecl(), held);
}

// The declarations a file sets: the block of dynamic values every object carries is
// not written by hand.
std::vector<const CPropertyDecl*> AuthoredDecls(const CClassDescriptor& descriptor)
{
    std::vector<const CPropertyDecl*> decls;
    for (uint32_t i = 0; i < descriptor.GetCount(); ++i) {
        const CPropertyDecl* decl = descriptor.GetDecl(i);
        // Declarations with a null or empty name are dropped too, so WriteClass can turn each name
        // into a string without a test.
        if (decl && decl->GetName() && *decl->GetName() && !dynamic_cast<const CDynamicPropertiesProperty*>(decl))
            decls.push_back(decl);
    }
    return decls;
}

// Appends the class's heading, help and table to out, and the classes its properties hold to held.
// The caller may be walking held by index at that moment, so entries may be added at its end but
// not removed or reordered.
void WriteClass(const CClassDescriptor& descriptor, std::string& out, std::vector<const CClassDescriptor*>& held)
{
    out += "### " + std::string(descriptor.GetName()) + "\n\n";
    if (descriptor.GetHelpText().IsNotEmpty())
        out += Cell(Text(descriptor.GetHelpText())) + "\n\n";
    const std::vector<const CPropertyDecl*> decls = AuthoredDecls(descriptor);
    // Reading a file resets an object to its declared defaults first. A choice is
    // shown by its default name: resetting it looks the name up in data the tool
    // does not have.
    CObject* object = descriptor.Construct();
    for (const CPropertyDecl* decl : decls)
        if (object && !dynamic_cast<const CChoiceProperty*>(decl))
            decl->ResetValue(object);
    // A class that cannot be constructed is written like one without properties and adds nothing
    // to held. The object belongs to this function, so both ways out delete it; deleting null does
    // nothing.
    if (!object || decls.empty()) {
        out += "No properties.\n\n";
        delete object;
        return;
    }
    out += "| Property | Value | Default | Help |\n|---|---|---|---|\n";
    for (const CPropertyDecl* decl : decls) {
        // The cells must keep the order of the header row above. Name and help go through Cell, as
        // a line break in them would end the table row and a bare bar would start another column.
        out += "| " + Cell(decl->GetName()) + " | " + KindOf(*decl, object) + " | " + DefaultOf(*decl, *object) +
               " | " + Cell(Text(decl->GetHelpText())) + " |\n";
        AddHeldClasses(*decl, held);
    }
    out += "\n";
    delete object;
}

const CClassDescriptor* FindClass(const char* name) { return CClassRegistry::GetInstance().Find(name); }

// The registered concrete classes derived from base (base included), by name.
std::vector<const CClassDescriptor*> ConcreteClassesOf(const CClassDescriptor* base)
{
    std::vector<const CClassDescriptor*> found;
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    for (uint32_t i = 0; i < registry.GetCount(); ++i) {
        const CClassDescriptor* descriptor = registry.GetDescriptor(i);
        if (descriptor && !descriptor->IsAbstract() && descriptor->IsDerivedFrom(base))
            found.push_back(descriptor);
    }
    // Sorting by name makes the text independent of the order in which classes are registered. The
    // comparison is by character code, so capitals come before small letters.
    std::sort(found.begin(), found.end(), [](const CClassDescriptor* a, const CClassDescriptor* b) {
        return std::string(a->GetName()) < std::string(b->GetName());
    });
    return found;
}

void WriteSection(const char* heading, const char* introduction, const std::vector<const CClassDescriptor*>& classes,
                  std::string& out, std::vector<const CClassDescriptor*>& held)
{
    // Heading and introduction are written even when the class list is empty. The caller that
    // wants no empty section tests for that itself, as WriteClassReference does for the records.
    out += "## " + std::string(heading) + "\n\n";
    if (introduction)
        out += std::string(introduction) + "\n\n";
    for (const CClassDescriptor* descriptor : classes)
        WriteClass(*descriptor, out, held);
}

} // namespace

// Works in two passes that share two collections: listed has each class already given a place, and
// held has the classes found in properties. The families must go first, so that a class that
// belongs to one is not moved to the records section because another class holds it.
std::string WriteClassReference()
{
    std::string out;
    std::set<const CClassDescriptor*> listed;
    std::vector<const CClassDescriptor*> held;
    for (const CFamily& family : kFamilies) {
        std::vector<const CClassDescriptor*> classes;
        for (const char* baseName : family.m_Bases) {
            if (!baseName)
                continue;
            const CClassDescriptor* base = FindClass(baseName);
            if (!base)
                continue;
            // The insertion succeeds only the first time a class is met, so one that derives from
            // several bases appears once. Sorting happens per base: "Forms and controls" lists
            // what derives from CForm first, then what CFormControl adds.
            for (const CClassDescriptor* descriptor : ConcreteClassesOf(base))
                if (listed.insert(descriptor).second)
                    classes.push_back(descriptor);
        }
        WriteSection(family.m_Heading, family.m_Introduction, classes, out, held);
    }
    // The records that listed classes hold, and the records those hold in turn.
    std::vector<const CClassDescriptor*> records;
    // The list grows during the loop, because WriteClass appends to it; hence the index and the
    // size read anew each turn, where an iterator could become invalid. If a listed class holds
    // one record and that record holds a second, the first turn writes the first record and
    // appends the second, and the next turn handles that one. It ends because a class is written
    // only when it is new to listed.
    for (size_t next = 0; next < held.size(); ++next)
        for (const CClassDescriptor* descriptor : ConcreteClassesOf(held[next]))
            if (listed.insert(descriptor).second) {
                records.push_back(descriptor);
                std::string ignored;
                // Called for what it adds to held; the text is dropped, as the records are not yet
                // complete or in order.
                WriteClass(*descriptor, ignored, held);
            }
    if (!records.empty()) {
        std::sort(records.begin(), records.end(), [](const CClassDescriptor* a, const CClassDescriptor* b) {
            return std::string(a->GetName()) < std::string(b->GetName());
        });
        // The records are now written a second time, for their text. Whatever they hold was
        // followed in the loop above, so this collection can be thrown away.
        std::vector<const CClassDescriptor*> ignored;
        WriteSection(kRecordsHeading, kRecordsIntroduction, records, out, ignored);
    }
    // Leaves a single line break at the end, where each class had added a blank line.
    // ReplaceClassReference adds one more, which makes exactly one blank line before the end
    // marker.
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
        out.pop_back();
    return out;
}

// Keeps everything up to the end of the begin marker's line and everything from the end marker on,
// and writes the reference between them with a blank line on either side. When a marker is absent
// it returns false and leaves updated as it was. Running it again on its own result, with the same
// classes, gives the same document.
bool ReplaceClassReference(const std::string& document, std::string* updated)
{
    const size_t begin = document.find(kClassReferenceBegin);
    if (begin == std::string::npos)
        return false;
    const size_t afterBegin = document.find('\n', begin);
    // The search starts after the begin marker's line, so an end marker that stands earlier is not
    // taken. If no line break follows the begin marker, the start position does not matter, as the
    // next test fails anyway.
    const size_t end = document.find(kClassReferenceEnd, afterBegin == std::string::npos ? begin : afterBegin);
    if (afterBegin == std::string::npos || end == std::string::npos)
        return false;
    *updated = document.substr(0, afterBegin + 1) + "\n" + WriteClassReference() + "\n" + document.substr(end);
    return true;
}
