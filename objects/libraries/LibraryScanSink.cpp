#include "objects/libraries/LibraryScanSink.h"

#include "objects/libraries/ResourceLibrary.h"

int32_t CLibraryScanSink::GetCount() { return int32_t(m_Library.GetEntryCount()); }

int32_t CLibraryScanSink::Add(const char* name, uint32_t, uint64_t) { return m_Library.AddEntry(name); }
