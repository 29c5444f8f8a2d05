#pragma once

// The sounds of the controls are requests: a CPlaySoundMessage broadcast to whoever
// listens (nothing in the library plays them).
constexpr const char* kSoundButtonAction = "UI/Button Action.wav";
constexpr const char* kSoundButtonSwitch = "UI/Button Switch.wav";
constexpr const char* kSoundError = "Player Error.wav";

// Broadcasts the request; true when a listener took it.
bool RequestSound(const char* fileName);
