/*
 * Keeps trees of folder nodes, some carrying a zip archive, and answers file requests by following
 * a name's folders through each tree. Mount creates the nodes along the mount path and attaches
 * the archive to the last; lookups then use the deepest archive on the name's way in each root. A
 * root owns everything below it, so deleting it frees its nodes and archives. Listing also changes
 * state: it marks nodes whose archive offered an entry, and Open reads that mark for
 * FILE_LISTED_ONLY.
 */
#include "runtime/files/ArchiveMountTable.h"

#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/ScanSink.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

bool BeginsWithNoCase(const CStr& text, const CStr& prefix)
{
    return prefix.IsEmpty() || (text.GetLength() >= prefix.GetLength() && text.CompareNoCase(prefix, prefix.GetLength()) == 0);
}

// Forwards to a sink and notes whether a name was added.
class CNotingSink : public CScanSink
{
public:
    explicit CNotingSink(CScanSink& sink) : m_Sink(sink) {}
    int32_t GetCount() override { return m_Sink.GetCount(); }
    int32_t Add(const char* name, uint32_t size, uint64_t time) override
    {
        // Set whatever the sink returns, so it tells that the archive offered an entry.
        m_Added = true;
        return m_Sink.Add(name, size, time);
    }
    bool Contains(const char* name) override { return m_Sink.Contains(name); }
    bool WasAdded() const { return m_Added; }

private:
    CScanSink& m_Sink;
    bool m_Added = false;
};

// Goes depth first: the content of a child folder comes before the child's own name, and the
// node's archive comes last.
void ListNode(CArchiveMountNode* node, CScanSink& sink, const CFileSearchSpec& spec)
{
    const int32_t mode = spec.GetMode();
    for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
        CArchiveMountNode* child = node->GetChild(i);
        const bool dashed = child->GetName().GetByteAt(0) == '-';
        // The mode decides only about descending; a folder whose name starts with '-' can still be
        // reported by name below.
        if (mode == CFileSearchSpec::kModeAll || (mode == CFileSearchSpec::kModeSkipDashed && !dashed))
            ListNode(child, sink, spec);
        if (spec.ListsFolders() && BeginsWithNoCase(child->GetName(), spec.GetPrefix())) {
            // For a node "b" under "a" this is "b" with bare names and "a/b" otherwise.
            const CStr reported = spec.WantsBareNames() ? child->GetName() : child->GetPath();
            AddIfNew(sink, reported.GetText(), 0, 0);
        }
    }
    if (node->GetArchive()) {
        CNotingSink noting(sink);
        node->GetArchive()->List(noting, spec);
        if (noting.WasAdded())
            node->SetHasListedEntries();
    }
}

} // namespace

CArchiveMountNode::CArchiveMountNode(CArchiveMountNode* parent, const char* name, unsigned nameLength)
    : m_pParent(parent), m_Name(name, nameLength)
{
}

// The node owns its children and its archive.
CArchiveMountNode::~CArchiveMountNode()
{
    for (uint32_t i = m_Children.GetCount(); i-- > 0;)
        delete m_Children[i];
    delete m_pArchive;
}

CArchiveMountNode* CArchiveMountNode::FindChild(const char* name, unsigned nameLength) const
{
    for (uint32_t i = 0; i < m_Children.GetCount(); ++i) {
        const CStr& childName = m_Children[i]->m_Name;
        // The name points into a longer path and has no terminator of its own. Without the length
        // test, "data" would match a child called "database".
        if (childName.GetLength() == nameLength && CompareTextNoCaseN(childName.GetText(), name, nameLength) == 0)
            return m_Children[i];
    }
    return nullptr;
}

CArchiveMountNode* CArchiveMountNode::AddChild(const char* name, unsigned nameLength)
{
    CArchiveMountNode* child = new CArchiveMountNode(this, name, nameLength);
    if (!child)
        return nullptr;
    const uint32_t at = m_Children.GetCount();
    m_Children.Add(child);
    // Add gives no result that is used here, so an unchanged count is the sign that the array
    // could not grow; the child would then have no owner.
    if (m_Children.GetCount() != at + 1) {
        delete child;
        return nullptr;
    }
    return child;
}

CStr CArchiveMountNode::GetPath() const
{
    // A root adds no name and no '/', so paths start with the first folder.
    if (!m_pParent)
        return CStr();
    CStr path = m_pParent->GetPath();
    if (path.IsNotEmpty())
        path += '/';
    path += m_Name;
    return path;
}

// Takes ownership and deletes the archive held before; null just detaches. The archive passed must
// not be the one already held.
void CArchiveMountNode::SetArchive(CZipArchive* archive)
{
    delete m_pArchive;
    m_pArchive = archive;
}

CArchiveMountTable& CArchiveMountTable::GetInstance()
{
    static CArchiveMountTable table;
    return table;
}

CArchiveMountTable::~CArchiveMountTable() { UnmountAll(); }

bool CArchiveMountTable::Unmount(const CArchiveMountNode* root)
{
    // The root is only compared by address, not read, before it is found in the table.
    for (uint32_t i = m_Roots.GetCount(); i-- > 0;) {
        if (m_Roots[i] != root)
            continue;
        CArchiveMountNode* node = m_Roots[i];
        m_Roots.RemoveAt(i);
        delete node;
        return true;
    }
    return false;
}

void CArchiveMountTable::UnmountAll()
{
    for (uint32_t i = m_Roots.GetCount(); i-- > 0;)
        delete m_Roots[i];
    m_Roots.FreeStorage();
}

namespace {

void HoldTreeOpen(const CArchiveMountNode& node, bool hold)
{
    if (CZipArchive* archive = node.GetArchive())
        archive->HoldFileOpen(hold);
    for (uint32_t i = 0; i < node.GetChildCount(); ++i)
        HoldTreeOpen(*node.GetChild(i), hold);
}

} // namespace

void CArchiveMountTable::HoldArchivesOpen(bool hold)
{
    for (uint32_t i = 0; i < m_Roots.GetCount(); ++i)
        HoldTreeOpen(*m_Roots[i], hold);
}

bool CArchiveMountTable::Mount(const char* archivePath, bool newRoot, bool writable, const char* mountPath, bool lazy,
                               uint32_t openFlags)
{
    // The first mount gets a root of its own even when none was asked for. A new root joins the
    // table only after its archive is attached, so a failure can simply delete it.
    const bool makeRoot = newRoot || m_Roots.GetCount() == 0;
    CArchiveMountNode* root = makeRoot ? new CArchiveMountNode(nullptr, "", 0) : m_Roots[m_Roots.GetCount() - 1];
    if (!root)
        return false;
    CArchiveMountNode* node = root;
    const char* path = mountPath ? mountPath : "";
    for (const char* p = path; *p;) {
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        const unsigned length = unsigned(end - p);
        // Empty parts are skipped, so "/" mounts at the root itself.
        if (length > 0) {
            CArchiveMountNode* child = node->FindChild(p, length);
            if (!child)
                child = node->AddChild(p, length);
            if (!child) {
                if (makeRoot)
                    delete root;
                return false;
            }
            node = child;
        }
        p = *end ? end + 1 : end;
    }
    CZipArchive* archive = new CZipArchive;
    bool ok = archive != nullptr;
    if (ok) {
        // The node owns the archive before Attach runs, so setting null after a failure also
        // deletes it.
        node->SetArchive(archive);
        ok = archive->Attach(archivePath, writable, path, lazy, openFlags);
        if (!ok)
            node->SetArchive(nullptr);
    }
    if (makeRoot) {
        const uint32_t at = m_Roots.GetCount();
        if (ok)
            m_Roots.Add(root);
        // As in AddChild, the count shows whether the root was stored. If not, deleting the root
        // also frees the new nodes and the archive.
        if (ok && m_Roots.GetCount() == at + 1)
            return true;
        delete root;
        return false;
    }
    return ok;
}

CArchiveMountNode* CArchiveMountTable::FindArchiveNode(const char* folder, CArchiveMountNode* root)
{
    if (!root)
        return nullptr;
    // The root's archive is the fallback. For "a/b/c.txt" the walk then tries "a" and "b", and
    // each archive found on the way replaces the candidate.
    CArchiveMountNode* candidate = root->GetArchive() ? root : nullptr;
    CArchiveMountNode* node = root;
    for (const char* p = folder ? folder : ""; *p;) {
        const char* end = std::strchr(p, '/');
        if (!end)
            break; // a last part without '/' names no folder
        node = node->FindChild(p, unsigned(end - p));
        // A folder without a node is no failure, since it may lie inside the candidate's archive.
        if (!node)
            break;
        if (node->GetArchive())
            candidate = node;
        p = end + 1;
    }
    return candidate;
}

CArchiveMountNode* CArchiveMountTable::FindNode(const char* folder, CArchiveMountNode* root)
{
    if (!root)
        return nullptr;
    // An empty folder text and one that starts with '/' both mean the root.
    if (!folder || !*folder || *folder == '/')
        return root;
    CArchiveMountNode* node = root;
    for (const char* p = folder; *p && node;) {
        const char* end = std::strchr(p, '/');
        if (!end)
            break;
        // A missing child ends the loop and gives null, with no fallback to a folder above as in
        // FindArchiveNode.
        node = node->FindChild(p, unsigned(end - p));
        p = end + 1;
    }
    return node;
}

CStream* CArchiveMountTable::Open(const char* name, uint32_t flags)
{
    if (!name)
        return nullptr;
    // The walk over the name's folders stops at its last part, the file name.
    for (uint32_t i = m_Roots.GetCount(); i-- > 0;) {
        CArchiveMountNode* node = FindArchiveNode(name, m_Roots[i]);
        if (!node || ((flags & FILE_LISTED_ONLY) && !node->HasListedEntries()))
            continue;
        // The archive gets the whole name, not the part below its mount. If it gives no stream,
        // the next older root is tried.
        if (CStream* stream = node->GetArchive()->OpenEntry(name, flags))
            return stream;
    }
    return nullptr;
}

CZipArchive* CArchiveMountTable::FindArchiveAnswering(const char* name, bool& holds) const
{
    holds = false;
    CZipArchive* newest = nullptr;
    for (uint32_t i = m_Roots.GetCount(); i-- > 0;) {
        CArchiveMountNode* node = FindArchiveNode(name, m_Roots[i]);
        if (!node)
            continue;
        CZipArchive* archive = node->GetArchive();
        if (archive->Exists(name)) {
            holds = true;
            return archive;
        }
        // Remembers the newest candidate while older roots are searched for a holder; it is
        // returned with holds still false.
        if (!newest)
            newest = archive;
    }
    return newest;
}

CZipArchive* CArchiveMountTable::FindHolder(const char* name) const
{
    bool holds = false;
    CZipArchive* archive = name ? FindArchiveAnswering(name, holds) : nullptr;
    return holds ? archive : nullptr;
}

bool CArchiveMountTable::Exists(const char* name, uint32_t)
{
    bool holds = false;
    // An archive may come back that does not hold the name, so the pointer alone proves nothing.
    return name && FindArchiveAnswering(name, holds) && holds;
}

bool CArchiveMountTable::CanWrite(const char* name, bool& writable)
{
    writable = false;
    bool holds = false;
    CZipArchive* archive = name ? FindArchiveAnswering(name, holds) : nullptr;
    return holds && archive->CanWrite(name, writable);
}

uint64_t CArchiveMountTable::GetTime(const char* name, uint32_t)
{
    bool holds = false;
    CZipArchive* archive = name ? FindArchiveAnswering(name, holds) : nullptr;
    // Unlike in FindHolder, holds is not tested, so the fallback archive answers too.
    return archive ? archive->GetTime(name) : 0;
}

void CArchiveMountTable::List(CScanSink& sink, const CFileSearchSpec& spec)
{
    const char* folder = spec.GetFolder().GetText();
    for (uint32_t i = m_Roots.GetCount(); i-- > 0;) {
        CArchiveMountNode* start = FindArchiveNode(folder, m_Roots[i]);
        // Covers folders above a mount. With one archive at "a/b/", listing "a/" finds no archive
        // node, but FindNode gives "a", from which ListNode reaches "b".
        if (!start)
            start = FindNode(folder, m_Roots[i]);
        if (start)
            ListNode(start, sink, spec);
    }
}
