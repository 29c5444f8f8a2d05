/*
 * Keeps byte blocks in one process-wide store, searched in order by format number. A caller turns
 * a name into a number first, then sets or gets blocks with it. Bytes are copied on the way in and
 * on the way out, so callers hold no pointer into the store. Emptying drops the blocks but leaves
 * the names, so numbers handed out earlier stay good.
 */
#include "platform/Clipboard.h"

#include "platform/CLocale.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct CStoredBlock
{
    uint32_t m_Format;
    CClipboardBlock m_Block;
};

struct CClipboardStore
{
    // Registered names by format - kFirstRegisteredClipboardFormat.
    std::vector<std::string> m_Names;
    std::vector<CStoredBlock> m_Blocks;
};

CClipboardStore& Store()
{
    static CClipboardStore store;
    return store;
}

} // namespace

bool CClipboardBlock::Allocate(uint32_t size)
{
    Free();
    // A block of size 0 still owns its terminator byte, so it does not count as empty.
    m_pBytes.reset(new (std::nothrow) uint8_t[size_t(size) + 1]());
    if (!m_pBytes)
        return false;
    m_Size = size;
    return true;
}

void CClipboardBlock::Free()
{
    m_pBytes.reset();
    m_Size = 0;
}

uint32_t PlatformRegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    if (CLocaleCompareNoCase(name, "Text") == 0)
        return kClipboardTextFormat;
    std::vector<std::string>& names = Store().m_Names;
    for (size_t i = 0; i < names.size(); ++i)
        if (CLocaleCompareNoCase(names[i].c_str(), name) == 0)
            return kFirstRegisteredClipboardFormat + uint32_t(i);
    // The formats of a real desktop end at 0xFFFF; so do these.
    if (names.size() >= 0x10000 - kFirstRegisteredClipboardFormat)
        return 0;
    // The index is the number: the third name gets 0xC002. Removing or reordering names would
    // change numbers already in use.
    names.emplace_back(name);
    return kFirstRegisteredClipboardFormat + uint32_t(names.size() - 1);
}

void PlatformEmptyClipboard() { Store().m_Blocks.clear(); }

bool PlatformSetClipboardData(uint32_t format, const void* bytes, uint32_t size)
{
    if (format == 0 || (size && !bytes))
        return false;
    CClipboardBlock block;
    if (!block.Allocate(size))
        return false;
    if (size)
        std::memcpy(block.GetBytes(), bytes, size);
    // Replacing in place keeps one block per format, so a lookup can stop at its first match.
    for (CStoredBlock& stored : Store().m_Blocks)
        if (stored.m_Format == format) {
            stored.m_Block = std::move(block);
            return true;
        }
    Store().m_Blocks.push_back(CStoredBlock{format, std::move(block)});
    return true;
}

bool PlatformGetClipboardData(uint32_t format, CClipboardBlock& block)
{
    block.Free();
    for (const CStoredBlock& stored : Store().m_Blocks)
        if (stored.m_Format == format) {
            if (!block.Allocate(stored.m_Block.GetSize()))
                return false;
            if (stored.m_Block.GetSize())
                std::memcpy(block.GetBytes(), stored.m_Block.GetBytes(), stored.m_Block.GetSize());
            return true;
        }
    return false;
}
