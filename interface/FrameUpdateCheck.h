#pragma once

#include <cstdint>

// The update notices of a menu session. A menu's layout holds these pages: the first
// is shown when the game says that applying the last update failed, the others while
// a staged update ends the session.
constexpr char kLastUpdateFailedPage[] = "LastUpdateFailed";
constexpr char kPerformingUpdatePage[] = "PerformingMolvixUpdate";
constexpr char kPerformingUpdateFullScreenPage[] = "PerformingMolvixUpdateFullScreen";

// The update check of a session frame, after the frame's tick. Unless an action of
// the tick has staged an update already, a referral menu that the game does not tell
// to skip the check compares the installed sets with the shared install folder
// (SharedFolderSync.h), which sets the system-update-required flag when it staged
// one. A comparison that staged nothing holds while the files it read (the key, the
// registry, the manifests and signatures) keep their identities: they are looked at
// at most once a second, and only a change runs the comparison again. The application's first comparison ever writes "DoneFirstSharedUpdateAttempt"
// under its registry key. The result is the notice page to switch to: null while no
// update is required, the full-screen notice when the first comparison ever staged
// the update, else the plain one.
const char* RunFrameUpdateCheck(uint16_t menuType, bool skipUpdateCheck);

// The next check compares again, whatever the files: each session starts with a
// comparison of its own.
void ForgetSharedFolderComparison();
