#pragma once

// What the tools know of a game folder: the names the library and its module stand
// under in it.

#include <string>

// The one a game that loads the library by name uses, then its soname, the one a game
// linked against it loads (zm-pack new-game's folders hold that one).
inline constexpr const char* kGameLibraryNames[] = {"libZelmorantMolvix.so", "libZelmorantMolvix.so.1"};
inline constexpr const char* kGameLibrarySoname = kGameLibraryNames[1];
// The library's HTTP module, beside it.
inline constexpr char kGameInternetModule[] = "libZelmorantMolvixInternet.so";

// The library file of the folder: the first of its names the folder holds, else the
// first name.
std::string GameLibraryPath(const std::string& folder);
// How the folders of `zm-pack check`'s copies begin.
constexpr char kCheckFolderPrefix[] = "zm-check-";
// Where the tools make their temporary folders: $TMPDIR when it names an absolute
// path, otherwise /tmp.
std::string TemporaryFolderBase();
