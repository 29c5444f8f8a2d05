#pragma once

// zm-pack new-game: a game folder that runs as it is, made from the library, its HTTP
// module and the starter product data that come with zm-pack, signed with a studio's
// key:
//
//   zm-pack new-game FOLDER --id N --name NAME --channel C --key SECRET_KEY
//
//   FOLDER/libZelmorantMolvix.so.1         the library, under its soname (what a game
//                                          linked against it loads; dlopen takes any name)
//   FOLDER/libZelmorantMolvixInternet.so   the HTTP module
//   FOLDER/Molvix.dat                      the starter product archive
//   FOLDER/Application.dat                 the game's archive, to fill: its version record
//                                          (version 1) and the name/value list "Game Title"
//   FOLDER/Channel.dat                     the channel's archive: its version record
//                                          (version 1, "Channel C")
//   FOLDER/D.manifest, D.manifest.sig      the release sets Molvix, Application and
//                                          Channel, each signed at its archive's version
//   FOLDER/ZelmorantMolvix.pubkey          the public key of SECRET_KEY
//
// The id and the channel are what the game passes to zmdll_Initialize; nothing in the
// folder depends on the id. The library, the module and the starter data are found
// from zm-pack's own file: in an install bin/ -> lib/ and share/ZelmorantMolvix/, in a
// build tree bin/ -> lib/ and share/ZelmorantMolvix/ of the build. FOLDER must not
// exist or be empty; a failed run leaves nothing of its own there.

#include <string>
#include <vector>

// The verb's arguments after "new-game"; the exit status (0, 1 for a bad command line,
// 2 when a step fails), with every problem on standard error.
int PackNewGame(const std::vector<std::string>& args);
