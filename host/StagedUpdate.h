#pragma once

// How a game applies the update that the library staged in its install folder, at its
// next start and before it loads the library: each staged set of "Update/" (layout
// in interface/UpdateStaging.h) is checked against its record and its signed manifest,
// then its files are renamed into place, the manifest last. "Update/" is walked as the
// library writes it (platform/GuardedWalk.h): a link in its place, or in a staged
// file's, is never followed, and nothing is taken or removed through one. Standard
// C++ and POSIX only, with the library's manifest, signature and walk code; a game's
// launcher can do the same.

#include <string>
#include <vector>

enum class EStagedSetState
{
    None,     // no record: nothing staged, or a staging that never finished
    Complete, // the record, the signed manifest and every file check out
    Broken,   // a record whose set does not check out
};

// The staged set of the data set in the game folder; problem says what failed.
EStagedSetState CheckStagedSet(const std::string& gameFolder, const std::string& dataSet, std::string* problem);

// Applies every complete staged set and removes broken ones. An interrupted run is
// finished by the next. One line per set acted on goes to the log. False when a broken
// set was removed: that update failed.
bool ApplyStagedSets(const std::string& gameFolder, std::vector<std::string>& log);
