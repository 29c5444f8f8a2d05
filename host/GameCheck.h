#pragma once

// The content check of a game folder (zm-pack check): everything a purchase and a
// referral session would load — every form with all its pages, the embedded forms, the
// skins, fonts, pictures and animations they name, the catalogue records — is loaded
// with the engine's own readers, libraries and name rules, loose files included, on a
// copy of the folder, so the folder itself is never written. The readers report to the
// check what a session passes over without a word (warnings) or ends the process for
// (errors) and read on; a report that still ends the process (a damaged picture or
// archive) ends only a worker process, and the next worker goes on after it.

#include <string>
#include <vector>

enum class ECheckSeverity
{
    Warning,
    Error,
};

struct CCheckProblem
{
    ECheckSeverity m_Severity = ECheckSeverity::Error;
    // "FILE:LINE", "ARCHIVE:MEMBER:LINE", or a file or the game folder alone.
    std::string m_Location;
    std::string m_Message;
};

struct CCheckResult
{
    // False when the check could not run at all (m_Failure says why).
    bool m_Ran = false;
    std::string m_Failure;
    // In the order of their locations, each once.
    std::vector<CCheckProblem> m_Problems;

    size_t CountOf(ECheckSeverity severity) const;
};

CCheckResult CheckGameFolder(const std::string& folder);
// The archive alone, as if it were a game's only archive: its files are read, but no
// session runs, and a name that no item of the archive has is a warning (another
// archive of the game may hold it).
CCheckResult CheckArchive(const std::string& archive);

// "LOCATION: error: MESSAGE" or "LOCATION: warning: MESSAGE".
std::string FormatCheckProblem(const CCheckProblem& problem);

// A game folder is one a session can be started on: it holds the product archive
// (Molvix.dat or Molvix.zip) or the library.
bool IsGameFolder(const std::string& folder);
