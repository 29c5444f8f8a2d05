/*
 * Writes and reads an object as a tag, its class version, each declared property and then the
 * class's custom data. Fields carry no names, so both directions must walk the declarations in the
 * same order.
 */
#include "objects/propertyfiles/BinaryRecord.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/propertyfiles/PropertyFile.h"

#include <cstring>

// Comparing bytes differs from ==: 0.0 and -0.0 do not match, while a NaN matches an identical
// NaN.
bool IsSameClassVersion(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CObject::WriteBinary(CPropertyFile& file) const
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    file.WriteFloat(kBinaryRecordTag);
    file.WriteFloat(descriptor->GetVersion());
    for (uint32_t i = 0; i < descriptor->GetCount(); ++i)
        descriptor->GetDecl(i)->WriteBinary(static_cast<const CObject*>(this), file);
    WriteCustomBinary(file);
}

bool CObject::ReadBinary(CPropertyFile& file)
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    float tag;
    float version;
    if (!file.ReadFloat(tag) || tag < 4.0f || !file.ReadFloat(version))
        return false;
    if (!IsSameClassVersion(tag, kBinaryRecordTag) || !IsSameClassVersion(version, descriptor->GetVersion()))
        return false;
    for (uint32_t i = 0; i < descriptor->GetCount(); ++i) {
        // Properties read before a failure keep their new values, so after false the object may be
        // partly loaded.
        if (!descriptor->GetDecl(i)->ReadBinary(static_cast<CObject*>(this), file))
            return false;
    }
    return ReadCustomBinary(file);
}
