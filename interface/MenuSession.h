#pragma once

// interface/: the public header ZelmorantMolvix.h and its exports (ZelmorantMolvix.cpp,
// exports.map); menu sessions (here, MenuSessionHostWindow.h, WindowMessages.h); the
// call frame and state (ApiCallFrame.h, ApiState.h), initialisation (Initialization.h);
// signed updates (UpdateManifest.h, UpdateSignature.h, UpdateStaging.h,
// SharedFolderSync.h, UpdatePackage.h, FormActionProcessUpdateFile.h,
// FrameUpdateCheck.h); configuration values (ConfigValues.h); the catalogue and its
// libraries (InterfaceLibraries.h); the referral menu's actions (CatalogueActions.h,
// GameActions.h, ProductActions.h), its game list (ReferralApplicationListControl.h
// over ReferralApplicationGrid.h, with ApplicationIndex.h and its stored form
// ApplicationIndexFile.h) and its filter list (ReferralFilterListControl.h over
// RadioListWindow.h).

#include "interface/ZelmorantMolvix.h"

#include <cstdint>

// Menu sessions: entering one, drawing its frames into the game's buffer, the update
// rectangles, the end of a session and the game's palette.
uint16_t ZM_EnterMenuSession(uint16_t menuType, int32_t menuWidth, int32_t menuHeight);
bool ZM_IsTheMenuSessionComplete();
void ZM_DrawNextFrameIntoBuffer(void* buffer, int32_t pitchInBytes, uint16_t bufferMode, uint16_t drawType,
                                bool skipUpdateCheck, bool previousUpdateFailed);
int32_t ZM_GetNumberOfRectsToUpdate();
ZMIntRect ZM_GetUpdateRect(int32_t index);
void ZM_SetPalette(const unsigned char* paletteData);

// A position in the game's client area becomes the menu pointer's position.
void SetMenuMousePosition(int32_t x, int32_t y);
