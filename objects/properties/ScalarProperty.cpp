/*
 * Carries plain numbers to and from the property file's typed binary calls: TNumberCodec forwards
 * to WriteNumber or ReadNumber, where the static type of the value alone picks the call.
 */
#include "objects/properties/ScalarProperty.h"

#include "objects/propertyfiles/PropertyFile.h"

namespace {

void WriteNumber(CPropertyFile& file, uint8_t value) { file.WriteUInt8(value); }
void WriteNumber(CPropertyFile& file, int32_t value) { file.WriteInt32(value); }
void WriteNumber(CPropertyFile& file, uint32_t value) { file.WriteUInt32(value); }
void WriteNumber(CPropertyFile& file, float value) { file.WriteFloat(value); }

bool ReadNumber(CPropertyFile& file, uint8_t& value) { return file.ReadUInt8(value); }
bool ReadNumber(CPropertyFile& file, int32_t& value) { return file.ReadInt32(value); }
bool ReadNumber(CPropertyFile& file, uint32_t& value) { return file.ReadUInt32(value); }
bool ReadNumber(CPropertyFile& file, float& value) { return file.ReadFloat(value); }

} // namespace

template <typename T>
void TNumberCodec<T>::Write(CPropertyFile& file, T value) const
{
    WriteNumber(file, value);
}

template <typename T>
bool TNumberCodec<T>::Read(CPropertyFile& file, T& value) const
{
    return ReadNumber(file, value);
}

// The codec's methods are defined in this source, so other sources can link only the types
// instantiated here. A further type needs a line here and its own WriteNumber and ReadNumber
// overloads.
template struct TNumberCodec<uint8_t>;
template struct TNumberCodec<int32_t>;
template struct TNumberCodec<uint32_t>;
template struct TNumberCodec<float>;
