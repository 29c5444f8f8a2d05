#pragma once

// zm-preview's run: a game folder's menu, in a window or drawn headless into a PNG
// file, started again whenever a file below the game folder changes.
//
// The session runs on a private copy of the game folder in a temporary folder of its
// own (the library writes caches and rewrites the property files it reads; the
// studio's folder is never written), with a private registry whose shared install
// folder is an empty private folder. Each session runs in a worker process
// (WorkerSession.h), so a fatal report of the library ends the worker, never the
// preview: the report, or the lines of `zm-pack check` when it finds errors, is
// shown in place of the menu (and printed), and the preview waits for the next
// change. A restarted session shows the page the last one showed, where its form
// still has it.

#include "host/WorkerSession.h"

#include <cstdint>
#include <string>

struct CPreviewOptions
{
    std::string m_GameFolder;
    CSessionSettings m_Session;
    // Headless: after each start, m_Frames frames are drawn and written to m_Png.
    std::string m_Png;
    int32_t m_Frames = 0;
    // Headless: the preview goes on watching after each PNG file.
    bool m_Watch = false;
};

// What a run ended with, as zm-preview's exit status.
enum class EPreviewResult
{
    Done = 0,         // the window was closed, the PNG file written, or a watch stopped
    ContentError = 2, // headless without --watch: the menu could not be drawn
    Failed = 3,       // the preview could not run (no temporary folder, watch, window or PNG file)
};

// Runs the preview; `program` is zm-preview's own executable, started again as the
// session worker.
EPreviewResult RunPreview(const CPreviewOptions& options, const std::string& program);
