#pragma once

#include <cstdint>

class CObject;

// The objects a menu session makes in code (the actions bound to buttons of the
// catalogue screens and the referral lists). The session owns them: they live until
// it ends, after every window that could run them has gone, and are deleted then.

// Takes the object over; null is ignored.
void AppendSessionObject(CObject* object);
uint32_t GetSessionObjectCount();
// Deletes them all, last made first.
void DeleteSessionObjects();
