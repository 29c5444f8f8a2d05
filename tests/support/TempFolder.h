#pragma once

#include <string>

// Every test program works below one temporary root made at start and removed at
// exit. HOME and TMPDIR point into it, so nothing a test runs reaches the real home
// folder or the system's temporary folder.

// Makes the root and points the environment into it; the test main calls it once.
void ZmMakeTestRoot();
const std::string& ZmTestRoot();

// A new empty folder below the test root, removed with its contents when it goes.
class CTestTempFolder
{
public:
    CTestTempFolder();
    ~CTestTempFolder();
    CTestTempFolder(const CTestTempFolder&) = delete;
    CTestTempFolder& operator=(const CTestTempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    // The path of a name inside the folder.
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes a file inside the folder (folders on the way are made); returns its path.
    std::string WriteFile(const std::string& name, const std::string& contents) const;

private:
    std::string m_Path;
};

// Sets an environment variable (or removes it, for a null value) until it goes, then
// puts back what was there.
class CTestEnvironmentVariable
{
public:
    CTestEnvironmentVariable(const char* name, const char* value);
    ~CTestEnvironmentVariable();
    CTestEnvironmentVariable(const CTestEnvironmentVariable&) = delete;
    CTestEnvironmentVariable& operator=(const CTestEnvironmentVariable&) = delete;

private:
    std::string m_Name;
    std::string m_Previous;
    bool m_HadValue;
};

// A new, unused path below the test root (nothing is made there).
std::string ZmNewTestPath(const char* stem);

// The whole content of a file; empty when it cannot be read.
std::string ZmReadFile(const std::string& path);
