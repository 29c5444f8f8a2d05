#pragma once

#include "runtime/strings/SmallBlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Storage shared by the array templates. Elements that may be moved as bytes live in
// a raw block; other elements live in a count-prefixed heap array whose every slot is
// a constructed element, and they move by assignment.
namespace ArrayStorage {

// Capacity after adding one element to a full array: the larger of count + 1 and the
// old capacity times the single-precision 1.2 (0x3F99999A), the product taken in
// double precision and truncated.
inline uint32_t GrowCapacity(uint32_t count, uint32_t capacity)
{
    const uint32_t scaled = static_cast<uint32_t>(double(capacity) * double(1.2f));
    return count + 1 > scaled ? count + 1 : scaled;
}

template <typename T>
constexpr bool kBytewise = std::is_trivially_copyable_v<T>;

// Count-prefixed heap array of default-constructed elements; null when the heap fails.
template <typename T>
T* NewArrayOf(uint32_t n)
{
    constexpr size_t header = alignof(T) > sizeof(size_t) ? alignof(T) : sizeof(size_t);
    auto* block = static_cast<unsigned char*>(std::malloc(header + sizeof(T) * size_t(n)));
    if (!block)
        return nullptr;
    size_t count = n;
    std::memcpy(block + header - sizeof(size_t), &count, sizeof count);
    T* items = reinterpret_cast<T*>(block + header);
    for (uint32_t i = 0; i < n; ++i)
        new (items + i) T();
    return items;
}

template <typename T>
void DeleteArrayOf(T* items)
{
    if (!items)
        return;
    constexpr size_t header = alignof(T) > sizeof(size_t) ? alignof(T) : sizeof(size_t);
    unsigned char* block = reinterpret_cast<unsigned char*>(items) - header;
    size_t count;
    std::memcpy(&count, block + header - sizeof(size_t), sizeof count);
    for (size_t i = count; i-- > 0;)
        items[i].~T();
    std::free(block);
}

// Raw storage for bytewise elements, from the pool or from the heap.
template <typename T, bool Pooled>
T* AllocRaw(uint32_t n)
{
    const size_t bytes = sizeof(T) * size_t(n);
    return static_cast<T*>(Pooled ? EngineNew(bytes) : std::malloc(bytes));
}

template <typename T, bool Pooled>
void FreeRaw(T* items, uint32_t n)
{
    if (!items)
        return;
    if (Pooled)
        EngineDelete(items, sizeof(T) * size_t(n));
    else
        std::free(items);
}

template <typename T, bool Pooled>
T* Alloc(uint32_t n)
{
    if constexpr (kBytewise<T>)
        return AllocRaw<T, Pooled>(n);
    else
        return NewArrayOf<T>(n);
}

template <typename T, bool Pooled>
void Free(T* items, uint32_t capacity)
{
    if constexpr (kBytewise<T>)
        FreeRaw<T, Pooled>(items, capacity);
    else
        DeleteArrayOf(items);
}

template <typename T>
void Move(T* dst, T* src, uint32_t count)
{
    if constexpr (kBytewise<T>) {
        if (count)
            std::memmove(dst, src, sizeof(T) * size_t(count));
    } else {
        for (uint32_t i = 0; i < count; ++i)
            dst[i] = std::move(src[i]);
    }
}

// Removes the element at index from the first count elements.
template <typename T>
void RemoveAt(T* items, uint32_t index, uint32_t count)
{
    if constexpr (kBytewise<T>) {
        std::memmove(items + index, items + index + 1, sizeof(T) * size_t(count - index - 1));
    } else {
        for (uint32_t i = index; i + 1 < count; ++i)
            items[i] = std::move(items[i + 1]);
        // The vacated slot must not keep a second reference to the last element.
        items[count - 1] = T();
    }
}

} // namespace ArrayStorage
