#pragma once

class CFileList;

// The TrueType files that "Font Family" chooses from; built empty on first use.
CFileList& GetTrueTypeFontList();

// Fills the list once per process with the "ttf" files below "Resources/" (sub-folders
// whose name begins with '-' skipped); later calls do nothing.
void LoadTrueTypeFontList();
