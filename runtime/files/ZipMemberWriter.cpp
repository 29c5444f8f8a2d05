/*
 * Open attaches the archive, Write and Seek work on m_Content alone, and Close hands name and
 * bytes to AddMember in one call. A non-null m_pArchive marks the writer as open.
 */
#include "runtime/files/ZipMemberWriter.h"

#include "runtime/files/DataName.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/files/ZipFormat.h"

#include <cstring>

// Destroying an open writer commits its member; call Discard first to drop it.
CZipMemberWriter::~CZipMemberWriter() { Close(); }

bool CZipMemberWriter::Open(const char* archivePath, const char* memberName)
{
    // A member still open from an earlier Open is dropped here, not committed.
    Discard();
    m_FailureReason.Empty();
    if (!archivePath || !memberName || std::strlen(memberName) > kZipMaxNameLength || !IsSafeDataName(memberName)) {
        m_FailureReason = "the member name is not a safe name of up to 255 characters";
        return false;
    }
    m_MemberName = memberName;
    m_pArchive = new CZipArchive;
    // The path as given, opened for writing from the start, never inside another archive.
    if (!m_pArchive || !m_pArchive->AttachUntrusted(archivePath, true, "", FILE_ABSOLUTE | FILE_WRITE, &m_FailureReason)) {
        Discard();
        return false;
    }
    return true;
}

bool CZipMemberWriter::Close()
{
    if (!m_pArchive)
        return false;
    const bool ok = m_pArchive->AddMember(m_MemberName.GetText(), m_Content.GetData(), m_Content.GetContentSize());
    // Runs after a failed AddMember too, so the content is gone and Close cannot be retried.
    Discard();
    return ok;
}

void CZipMemberWriter::Discard()
{
    delete m_pArchive;
    m_pArchive = nullptr;
    m_Content.Close();
}
