/*
 * Gives entries of an archive a stream interface. A reader maps positions from 0 to the entry's
 * size onto archive offsets, while a writer collects content in memory and commits it through
 * FinishRewrite. Both destructors call Close, so destroying a writer commits its content unless
 * Discard came first. ArchiveClosing cuts the link to the archive.
 */
#include "runtime/files/ZipEntryStream.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/ZipArchive.h"

CZipEntryStream::CZipEntryStream(CZipArchive* archive, CFileBuf* sharedFile, CZipOwnHandle* own, int32_t dataStart,
                                 int32_t size)
    : m_pFile(own ? own->m_pFile : sharedFile), m_pOwn(own), m_DataStart(dataStart), m_Size(size), m_Position(dataStart)
{
    m_pArchive = archive;
}

CZipEntryStream::~CZipEntryStream() { Close(); }

int32_t CZipEntryStream::Read(void* buffer, int32_t count)
{
    if (!m_pFile || !buffer || count <= 0)
        return 0;
    // With data at 1035, size 200 and position 1205, 30 bytes are left, so a request for 100 is
    // cut to 30.
    const int32_t left = m_DataStart + m_Size - m_Position;
    if (left <= 0)
        return 0;
    if (count > left)
        count = left;
    // Other streams may have moved the shared handle since the last read.
    if (!m_pFile->Seek(m_Position))
        return 0;
    const int32_t got = m_pFile->Read(buffer, count);
    if (got > 0)
        m_Position += got;
    return got > 0 ? got : 0;
}

bool CZipEntryStream::SeekRelative(int32_t delta)
{
    // Summed in 64 bits so that a large delta cannot wrap past the range test.
    const int64_t position = int64_t(m_Position) + delta;
    if (!m_pFile || position < m_DataStart || position >= int64_t(m_DataStart) + m_Size)
        return false;
    m_Position = int32_t(position);
    return true;
}

bool CZipEntryStream::Seek(int32_t position)
{
    if (!m_pFile || position < 0 || position > m_Size)
        return false;
    m_Position = m_DataStart + position;
    return true;
}

int32_t CZipEntryStream::Tell() { return m_pFile ? m_Position - m_DataStart : -1; }

int32_t CZipEntryStream::GetSize() { return m_pFile ? m_Size : -1; }

bool CZipEntryStream::Close()
{
    // Noted before m_pOwn is cleared, because RemoveStream must be told which kind of stream
    // leaves.
    const bool shared = m_pOwn == nullptr;
    if (m_pOwn)
        CZipArchive::ReleaseOwnHandle(m_pArchive, m_pOwn);
    m_pFile = nullptr;
    m_pOwn = nullptr;
    if (m_pArchive)
        m_pArchive->RemoveStream(this, shared);
    return true;
}

void CZipEntryStream::ArchiveClosing()
{
    m_pArchive = nullptr;
    // A stream with its own handle keeps reading after the archive has closed; one on the shared
    // file returns 0 from then on.
    if (!m_pOwn)
        m_pFile = nullptr;
}

CZipEntryWriter::CZipEntryWriter(CZipArchive* archive, const CZipEntry& pending) : m_Pending(pending)
{
    m_pArchive = archive;
}

CZipEntryWriter::~CZipEntryWriter() { Close(); }

void CZipEntryWriter::SetSize(int32_t size) { m_Content.SetContentSize(size); }

bool CZipEntryWriter::Close()
{
    if (!m_pArchive)
        return false;
    const bool ok = m_pArchive->FinishRewrite(this, m_Pending, m_Content);
    // Released only after FinishRewrite, which reads the buffer.
    m_Content.Close();
    return ok;
}

void CZipEntryWriter::Discard()
{
    m_Content.Close();
    if (!m_pArchive)
        return;
    CZipArchive* archive = m_pArchive;
    // Ends the rewrite without a commit, so the entry keeps its old content.
    archive->m_Writing = false;
    archive->RemoveStream(this, true);
}

void CZipEntryWriter::ArchiveClosing() { m_pArchive = nullptr; }
