#pragma once

// Runs of zm-host on an install folder that holds the fake library under the real
// library's name, and what the fake wrote down about them.

#include "tests/interface/InterfaceTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

class CFakeInstall
{
public:
    CFakeInstall();

    const CTestInstall& Install() const { return m_Install; }
    // zm-host on the install as the game 1001 "Bubble Harbour", with these options.
    CProcessRun RunHost(const std::vector<std::string>& options) const;
    // Any command, with the fake's record going to Log().
    CProcessRun Run(const std::vector<std::string>& argv) const;
    // Writes a file below the install's root; returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) const
    {
        return m_Install.WriteFile(name, text);
    }
    std::string PngFolder() const { return m_Install.Game("frames"); }
    // The lines the fake wrote, from the latest run.
    std::vector<std::string> Log() const;

private:
    CTestInstall m_Install;
    std::string m_LogPath;
};

// A PNG file as 0xRRGGBB pixels, row after row; empty when it does not read.
struct CPicture
{
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint32_t> m_Pixels;

    uint32_t At(int32_t x, int32_t y) const { return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)]; }
};
CPicture ReadPng(const std::string& path);

// Whether the shell finds a program of that name.
bool HasProgram(const char* name);

// The lines of a text.
std::vector<std::string> Lines(const std::string& text);
// Whether `wanted` occur in `lines` in this order, other lines between them allowed.
bool ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);
