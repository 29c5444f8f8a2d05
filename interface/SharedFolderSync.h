#pragma once

// Exchange of the library and its archives with the shared install folder. Names are
// relative to the current folder, the library's folder during the calls that use them.

// When the library's folder has no "Channel.dat", copies the shared channel folder's
// copy for the channel in use, if there is one.
void CopyChannelArchiveFromSharedFolder();
