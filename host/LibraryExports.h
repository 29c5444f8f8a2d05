#pragma once

// The library's sixteen exported functions as a game finds them by name after it has
// loaded the library with dlopen.

#include "interface/ZelmorantMolvix.h"

#include <string>

struct CExports
{
    decltype(&zmdll_Initialize) Initialize = nullptr;
    decltype(&zmdll_ShutDown) ShutDown = nullptr;
    decltype(&zmdll_EnterMenuSession) EnterMenuSession = nullptr;
    decltype(&zmdll_IsTheMenuSessionComplete) IsTheMenuSessionComplete = nullptr;
    decltype(&zmdll_DrawNextFrameIntoBuffer) DrawNextFrameIntoBuffer = nullptr;
    decltype(&zmdll_GetNumberOfRectsToUpdate) GetNumberOfRectsToUpdate = nullptr;
    decltype(&zmdll_GetUpdateRect) GetUpdateRect = nullptr;
    decltype(&zmdll_HandleWindowsMessage) HandleWindowsMessage = nullptr;
    decltype(&zmdll_SetPalette) SetPalette = nullptr;
    decltype(&zmdll_GetValueAsString) GetValueAsString = nullptr;
    decltype(&zmdll_GetValueAsInt) GetValueAsInt = nullptr;
    decltype(&zmdll_GetValueAsFloat) GetValueAsFloat = nullptr;
    decltype(&zmdll_GetLastErrorInformation) GetLastErrorInformation = nullptr;
    decltype(&zmdll_GetDLLVersionAsString) GetDLLVersionAsString = nullptr;
    decltype(&zmdll_GetDLLVersionAsInt) GetDLLVersionAsInt = nullptr;
    decltype(&zmdll_IsASystemUpdateRequired) IsASystemUpdateRequired = nullptr;
};

// Looks every export up in a loaded library; false, with one line on standard error
// for each missing name, unless all sixteen are there.
bool ResolveExports(void* library, const std::string& libraryName, CExports* exports);
