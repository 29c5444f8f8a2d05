#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <cstdint>

class CFileSearchSpec;
class CScanSink;
class CStream;
class CZipArchive;

// One folder of a mount tree; the archive mounted there serves the names below it.
class CArchiveMountNode : public CEngineAllocated
{
public:
    CArchiveMountNode(CArchiveMountNode* parent, const char* name, unsigned nameLength);
    ~CArchiveMountNode();
    CArchiveMountNode(const CArchiveMountNode&) = delete;
    CArchiveMountNode& operator=(const CArchiveMountNode&) = delete;

    // The child of that name (ignoring case), or null.
    CArchiveMountNode* FindChild(const char* name, unsigned nameLength) const;
    CArchiveMountNode* AddChild(const char* name, unsigned nameLength);
    // The names from the root down, joined by '/' (empty for a root).
    CStr GetPath() const;

    CArchiveMountNode* GetParent() const { return m_pParent; }
    const CStr& GetName() const { return m_Name; }
    uint32_t GetChildCount() const { return m_Children.GetCount(); }
    CArchiveMountNode* GetChild(uint32_t index) const { return m_Children[index]; }
    CZipArchive* GetArchive() const { return m_pArchive; }
    void SetArchive(CZipArchive* archive);
    // Whether a listing ever chose an entry of the archive (until then no entry of it
    // counts for opens of listed entries only).
    bool HasListedEntries() const { return m_HasListedEntries; }
    void SetHasListedEntries() { m_HasListedEntries = true; }

private:
    CArchiveMountNode* m_pParent;
    CStr m_Name;
    CGrowArray<CArchiveMountNode*> m_Children;
    CZipArchive* m_pArchive = nullptr;
    bool m_HasListedEntries = false;
};

// The mounted archives: roots in mount order, each a tree of folder nodes. Lookups
// take the roots newest first. Folder texts are split at '/' only.
class CArchiveMountTable
{
public:
    static CArchiveMountTable& GetInstance();
    ~CArchiveMountTable();

    // Mounts the archive at the mount path ("", "/" or components each ending in
    // '/'), under a new root or the most recent one. A failed mount leaves nothing of
    // a new root behind.
    bool Mount(const char* archivePath, bool newRoot, bool writable, const char* mountPath, bool lazy, uint32_t openFlags);
    // Removes the root with its tree and closes its archives (streams still open on
    // them stay safe to use and to close); the other roots keep their order. False
    // when the root is not in the table.
    bool Unmount(const CArchiveMountNode* root);
    void UnmountAll();
    // Holds every mounted archive's file open between reads, or lets go of them
    // (CZipArchive::HoldFileOpen).
    void HoldArchivesOpen(bool hold);

    // The first stream that a root's archive for the name's folder gives.
    CStream* Open(const char* name, uint32_t flags);
    // Facts of a name come from the archive that Open reads it from: the newest root's
    // archive that holds it. When none holds it, the newest root with an archive for
    // the name's folder answers (GetTime: that archive file's own time).
    bool Exists(const char* name, uint32_t flags);
    // False when no archive holds the name.
    bool CanWrite(const char* name, bool& writable);
    uint64_t GetTime(const char* name, uint32_t flags);
    // Lists the folder in every root, newest first.
    void List(CScanSink& sink, const CFileSearchSpec& spec);

    // The deepest node over the folder that carries an archive, or null. Only parts
    // ending in '/' are followed, so a name finds the node of its folder.
    static CArchiveMountNode* FindArchiveNode(const char* folder, CArchiveMountNode* root);
    // The node of the folder itself, or null.
    static CArchiveMountNode* FindNode(const char* folder, CArchiveMountNode* root);

    // The archive that Open reads the name from, null when no archive holds it.
    CZipArchive* FindHolder(const char* name) const;

    uint32_t GetRootCount() const { return m_Roots.GetCount(); }
    CArchiveMountNode* GetRoot(uint32_t index) const { return m_Roots[index]; }

private:
    CArchiveMountTable() = default;
    // The archive whose answer counts for the name (see Exists); holds tells whether it
    // holds the name. Null when no root has an archive for the name's folder.
    CZipArchive* FindArchiveAnswering(const char* name, bool& holds) const;

    CGrowArray<CArchiveMountNode*> m_Roots;
};
