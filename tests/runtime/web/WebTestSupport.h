#pragma once

// Pieces shared by the web transfer tests: an output file on disk below the test
// root, opened the way the download controls open theirs.

#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

class CTestOutputFile
{
public:
    CTestOutputFile() : m_Path(m_Folder.File("downloads/reply.bin"))
    {
        EXPECT_TRUE(m_File.Open(m_Path.c_str(), FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS));
    }

    CFileBuf& File() { return m_File; }
    const std::string& Path() const { return m_Path; }
    // Closes the file and answers what it holds.
    std::string Contents()
    {
        if (m_File.IsOpen()) {
            EXPECT_TRUE(m_File.Close());
        }
        return ZmReadFile(m_Path);
    }

private:
    CTestTempFolder m_Folder;
    std::string m_Path;
    CFileBuf m_File;
};
