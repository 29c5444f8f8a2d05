/*
 * Handles a member that owns one object whose class is chosen at run time, or is null. Text
 * reading goes through ReadProperty, which settles the object first (kept, replaced or removed)
 * and then runs BeginLoad, a reset to defaults, the block and EndLoad in that order. EndLoad may
 * put another object in the member, which a small receiver manages so that the running object
 * survives its own call. Binary records carry the class name before the object's data. Objects
 * made here are checked against the required base class, or looked up under it, before the member
 * takes them.
 */
#include "objects/properties/ObjectPointerProperty.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/classes/ReferenceReceiver.h"
#include "objects/lists/ListInterface.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/TextHelpers.h"

namespace {

const char kInvalidClassTitle[] = "Invalid class type";

// What a sub-object's EndLoad receives: its slot is the member that owns the
// sub-object. The member owns what it holds, so a received object is taken over and
// the one held before is deleted; the sub-object whose EndLoad runs is deleted only
// once that call has returned.
class CMemberReceiver final : public CReferenceReceiver
{
public:
    // The object held now is the one whose EndLoad is about to run; it is remembered because the
    // member may hold another by the time the receiver goes away.
    CMemberReceiver(const CObjectPointerProperty& decl, void* target)
        : CReferenceReceiver(nullptr, decl.GetRequiredBase())
        , m_Decl(decl)
        , m_pTarget(target)
        , m_pLoading(decl.GetObject(target))
    {
    }
    // The receiver lives in EndLoadValue around the EndLoad call, so this delete comes after that
    // call has returned.
    ~CMemberReceiver() override
    {
        if (m_LoadingReplaced)
            delete m_pLoading;
    }
    CMemberReceiver(const CMemberReceiver&) = delete;
    CMemberReceiver& operator=(const CMemberReceiver&) = delete;

    void Receive(CObject* object) override
    {
        // An object of an unsuitable class counts as null, which empties the member.
        CObject* accepted = object && object->IsKindOf(GetRequiredClass()) ? object : nullptr;
        const CObject* held = m_Decl.GetObject(m_pTarget);
        if (accepted == held)
            return;
        // Storing deletes what the member holds, so the loading object is detached first and its
        // deletion is left to the destructor.
        if (held == m_pLoading) {
            m_Decl.DetachObject(m_pTarget);
            m_LoadingReplaced = true;
        }
        m_Decl.StoreObject(m_pTarget, accepted);
        // If A is loading and receives B, A is marked for deletion; if it then receives A again, B
        // is deleted and the mark is lifted, because the member owns A once more.
        if (accepted == m_pLoading)
            m_LoadingReplaced = false;
    }
    CObject* Get() const override { return m_Decl.GetObject(m_pTarget); }

private:
    const CObjectPointerProperty& m_Decl;
    void* m_pTarget;
    CObject* m_pLoading;
    bool m_LoadingReplaced = false;
};

} // namespace

CObjectPointerProperty::CObjectPointerProperty(const char* name, CClassDescriptor* requiredBase,
                                               CClassDescriptor* defaultClass, bool listed)
    : CPropertyDecl(name, nullptr, listed), m_pRequiredBase(requiredBase), m_pDefaultClass(defaultClass)
{
}

void CObjectPointerProperty::SetRequiredBase(CClassDescriptor* base)
{
    // The base can only be narrowed: null or a class outside the current base is ignored, so
    // objects accepted later still fit the old requirement.
    if (base && base->IsDerivedFrom(m_pRequiredBase))
        m_pRequiredBase = base;
}

void CObjectPointerProperty::ResetValue(void* target) const
{
    if (!m_pDefaultClass) {
        HandOver(target, nullptr);
        return;
    }
    CObject* object = m_pDefaultClass->Construct();
    if (object && !object->IsKindOf(m_pRequiredBase)) {
        delete object;
        object = nullptr;
    }
    // The member gets the object before its defaults are set, so the object is already in place
    // while ResetToDefaults runs.
    HandOver(target, object);
    if (object)
        object->ResetToDefaults();
}

void CObjectPointerProperty::CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const
{
    // The old object is deleted before the source is read, so source and target must be different
    // members. A missing source object, or a source declaration of another kind, leaves null.
    StoreObject(target, nullptr);
    const auto* from = dynamic_cast<const CObjectPointerProperty*>(&sourceDecl);
    const CObject* original = from ? from->GetObject(source) : nullptr;
    if (!original)
        return;
    CObject* copy = original->Clone();
    if (copy && !copy->IsKindOf(m_pRequiredBase)) {
        delete copy;
        copy = nullptr;
    }
    StoreObject(target, copy);
}

void CObjectPointerProperty::EndLoadValue(void* target, bool referencesDisabled) const
{
    CObject* object = GetObject(target);
    if (!object)
        return;
    if (!referencesDisabled) {
        object->EndLoad(nullptr);
        return;
    }
    CMemberReceiver receiver(*this, target);
    // After this call the local pointer may be stale, since the receiver can have replaced the
    // object.
    object->EndLoad(&receiver);
}

void CObjectPointerProperty::NotifyValue(void* target) const
{
    if (CObject* object = GetObject(target))
        object->NotifyProperties();
}

void CObjectPointerProperty::VisitValue(void* target, CObjectVisitor& visitor) const
{
    if (CObject* object = GetObject(target))
        object->VisitProperties(visitor);
}

void CObjectPointerProperty::ValueToString(const void* target, CStr& out) const
{
    const CObject* object = GetObject(target);
    out = object ? object->GetClassDescriptor()->GetName() : "";
}

bool CObjectPointerProperty::ReadValue(void* target, const CStr& text, CPropertyFile* file) const
{
    // An empty key selects the ordinary form, where the text is a class name; the line start is
    // not used there.
    return ReadProperty(target, CStr(), text, file, -1);
}

CClassDescriptor* CObjectPointerProperty::CheckClass(const CStr& text, CPropertyFile* file) const
{
    // The class must be known, fit the required base and not be abstract. The three report formats
    // take their four texts in the same order, so one Format call below serves them all.
    CClassDescriptor* found = CClassRegistry::GetInstance().Find(text);
    const char* problem = nullptr;
    if (!found)
        problem = "Tried to use an unknown class \"%s\" for a \"%s\" (%s). Last file opened = \"%s\"";
    else if (!found->IsDerivedFrom(m_pRequiredBase))
        problem = "Tried to use a %s for a %s when a %s is expected. Last file opened = \"%s\"";
    else if (found->IsAbstract())
        problem = "Tried to use the abstract class \"%s\" for a \"%s\" (%s). Last file opened = \"%s\"";
    if (!problem)
        return found;
    // An untrusted file fails quietly, an active content check reports and returns null, and
    // otherwise the process ends. Callers must therefore handle null only for the first two cases.
    if (file && file->IsUntrusted())
        return nullptr;
    if (file && CContentCheck::GetActive()) {
        CStr message;
        if (!found)
            message.Format("unknown class \"%s\" for \"%s\"", text.GetText(), GetName());
        else if (found->IsAbstract())
            message.Format("\"%s\" cannot be %s: no object can be made of an abstract class", GetName(),
                           found->GetName());
        else
            message.Format("\"%s\" cannot be a %s: it takes a %s", GetName(), found->GetName(),
                           m_pRequiredBase ? m_pRequiredBase->GetName() : "");
        ReportContentProblem(CContentCheck::ESeverity::Error, *file, file->GetPropertyLineStart(), message);
        return nullptr;
    }
    CStr message;
    message.Format(problem, found ? found->GetName() : text.GetText(), GetName(),
                   m_pRequiredBase ? m_pRequiredBase->GetName() : "", g_CurrentFileName.GetText());
    ReportFatalError(kInvalidClassTitle, message.GetText());
}

bool CObjectPointerProperty::ReadProperty(void* target, const CStr& key, const CStr& text, CPropertyFile* file,
                                          int32_t lineStart) const
{
    // A non-empty key that is not this property's own name means a flat object: the line is
    // already one of the sub-object's properties, and its text is a value, not a class name.
    const bool flat = key.IsNotEmpty() && !IsNamed(key);
    // An empty text means "no object" only in the ordinary form; for a flat object it is just an
    // empty property value.
    if (!flat && text.IsEmpty()) {
        StoreObject(target, nullptr);
        return true;
    }
    CObject* object = GetObject(target);
    if (flat) {
        if (!object) {
            // A flat line names no class, so the required base itself is constructed.
            object = m_pRequiredBase ? m_pRequiredBase->Construct() : nullptr;
            // An abstract base cannot stand for a flat object: the line is passed
            // over like one that no declaration knows.
            if (!object)
                return true;
            StoreObject(target, object);
            object->ResetToDefaults();
        }
    } else if (!object || CompareTextNoCase(object->GetClassDescriptor()->GetName(), text.GetText()) != 0) {
        // An object whose class name matches, ignoring case, is kept and reloaded; any other is
        // deleted before the new class is checked, so an unusable class leaves the member null.
        StoreObject(target, nullptr);
        const CClassDescriptor* found = CheckClass(text, file);
        if (!found) {
            // A check passes over the block and reads on.
            if (!file || file->IsUntrusted() || !CContentCheck::GetActive())
                return false;
            SkipNestedBlock(*file, false);
            return true;
        }
        object = found->Construct();
        if (!object) {
            // The block is passed over so that the outer reader continues after it and does not
            // take the nested lines for its own.
            if (file)
                SkipNestedBlock(*file, false);
            return true;
        }
        StoreObject(target, object);
    }
    // Without a file there is no block to read, and the text has only selected the class.
    if (!file)
        return true;

    CNestedRead nested(file);
    if (!nested.IsAllowed())
        return false;
    object->BeginLoad();
    // A kept object may still hold values from an earlier load; properties that the block omits
    // must come out as defaults.
    object->ResetToDefaults();
    bool read;
    {
        CCurrentFileNameScope referrer(nullptr, GetNameString());
        // The line that led here is already consumed. Going back to its start lets the sub-object
        // read it as the first of its own properties.
        if (flat)
            file->Seek(lineStart);
        read = object->ReadPropertyBlock(*file, flat);
    }
    // EndLoad runs even after a damaged block, to match BeginLoad. It may replace the object, so
    // the local pointer must not be used from here on.
    EndLoadValue(target, !file->ReferencesEnabled());
    // A damaged nested block of the library's own files leaves the sub-object as far
    // as it was read; text from outside fails.
    return !file->HasReadFailed() && (read || !file->IsUntrusted());
}

bool CObjectPointerProperty::ShouldSave(const void* target) const { return GetSaveFlag() || GetObject(target); }

bool CObjectPointerProperty::IsDefaultValue(const void* target) const
{
    // With a default class the value never counts as default, even when it is null; without one,
    // null is the default.
    return !m_pDefaultClass && !GetObject(target);
}

void CObjectPointerProperty::WriteValue(const void* target, CPropertyFile& file) const
{
    const CObject* object = GetObject(target);
    if (!object) {
        // The cast chooses the text pointer overload; a bare null would not say which WriteLine is
        // meant.
        file.WriteLine(static_cast<const char*>(nullptr));
        return;
    }
    object->WritePropertyBlock(file, true);
}

void CObjectPointerProperty::WriteBinary(const void* target, CPropertyFile& file) const
{
    const CObject* object = GetObject(target);
    if (!object) {
        // ReadBinary takes this zero as the size of an empty class name, and so as no object.
        file.WriteUInt32(0);
        return;
    }
    file.WriteSizedText(object->GetClassDescriptor()->GetName());
    object->WriteBinary(file);
}

bool CObjectPointerProperty::ReadBinary(void* target, CPropertyFile& file) const
{
    StoreObject(target, nullptr);
    CStr name;
    if (!file.ReadSizedText(name, kMaxBinaryClassNameLength))
        return false;
    if (name.IsEmpty())
        return true;
    // A record of another class than the member may hold means a stale or damaged
    // cache: the read fails and the cache is rebuilt.
    const CClassDescriptor* found = CClassRegistry::GetInstance().Find(name);
    // The same three conditions as in CheckClass, but a mismatch is not reported and never ends
    // the process.
    if (!found || found->IsAbstract() || !found->IsDerivedFrom(m_pRequiredBase))
        return false;
    CObject* object = found->Construct();
    if (!object)
        return false;
    // The object is stored before its record is read, so if that read fails the member owns a
    // partly filled object and nothing leaks.
    StoreObject(target, object);
    CNestedRead nested(&file);
    return nested.IsAllowed() && object->ReadBinary(file);
}

bool CObjectPointerProperty::MatchesName(const CStr& key) const
{
    // The key is compared with the second declaration of the required base, at index 1, so a base
    // with fewer than two declarations matches nothing.
    if (!m_pRequiredBase || m_pRequiredBase->GetCount() < 2)
        return false;
    return m_pRequiredBase->GetDecl(1)->GetNameString().CompareNoCase(key) == 0;
}

CObject* CObjectPointerProperty::GetDynamicValue(const CObject* object) const
{
    const void* storage = object->GetDynamicValue(this);
    return storage ? GetObject(storage) : nullptr;
}

void CObjectPointerProperty::SetDynamicValue(CObject* object, CObject* value) const
{
    // The value is taken over in every case: one of the wrong class is deleted here and null is
    // stored instead, so the caller must not use the pointer afterwards unless it knows the class
    // fits.
    if (value && !value->IsKindOf(m_pRequiredBase)) {
        delete value;
        value = nullptr;
    }
    // Without a storage block nobody would own the value, so it is deleted.
    if (void* storage = object->GetOrAddDynamicValue(this))
        StoreObject(storage, value);
    else
        delete value;
}
