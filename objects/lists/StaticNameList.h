#pragma once

#include "objects/lists/ListInterface.h"

#include <cstdint>

// One row of a static name table; a row whose name is null ends the table.
struct CStaticNameRow
{
    int32_t m_Value;
    const char* m_pName;
    const char* m_pComment;
};

// A read-only view of a static name table, the list behind many choice properties.
// The rows are counted once, at construction; the table is not owned.
class CStaticNameList : public CListInterface
{
public:
    explicit CStaticNameList(const CStaticNameRow* rows);

    const char* GetItemName(int32_t index) override;
    CStr GetItemNameString(int32_t index) override;
    // The hint, the first row with the name, the first row with a comment equal to
    // the name, then the file-name parts of the names.
    int32_t Find(const char* name, int32_t hint = -1) override;
    int32_t FindNameString(const CStr& name, int32_t hint = -1) override;
    uint32_t GetCount() override { return m_Count; }

    // Null for an index outside the table.
    const CStaticNameRow* GetRow(int32_t index) const;

private:
    int32_t FindInRows(const char* name, int32_t hint);

    const CStaticNameRow* m_pRows;
    uint32_t m_Count = 0;
};
