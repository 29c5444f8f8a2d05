#pragma once

#include <cstdint>

class CFileSearchSpec;
class CScanSink;
class CStr;

// Lists the files or folders that the search asks for on disk into the sink, starting
// in folder (the search's folder joined to the data root). Reported names drop the first
// rootLength characters of their folder. A folder's files come before those of its
// sub-folders, extensions in the search's order, names in sorted order; names beginning
// with '.' are skipped and folders with a '.' in their name are never entered.
void WalkDisk(CScanSink& sink, const CFileSearchSpec& spec, const CStr& folder, uint32_t rootLength);
