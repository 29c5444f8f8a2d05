#!/usr/bin/env python3
"""Makes the sample install: a game folder as a game ships it, a shared install folder
and a registry folder of its own, all below one output folder.

  OUT/game/                  the library folder: the library and its HTTP module,
                             the product archive Molvix.dat, Application.dat and the
                             loose files of loose/ (below the data root Molvix/)
  OUT/ProgramFiles/ZelmorantMolvix/Channels/7/Channel.dat
                             the shared channel archive, copied into the game folder
                             when the library first starts
  OUT/registry/              the registry hives (ZELMORANTMOLVIX_REGISTRY_DIR); the
                             machine's "ProgramFilesDir" names OUT/ProgramFiles
  OUT/keys/                  the sample update key pair, made afresh by each build

With --sign, the release sets are signed with the sample key as a release would be:
the product (the library and Molvix.dat) and Application.dat in the game folder, the
shared Channel.dat in its channel folder, each at the version of its archive's version
record; the game folder gets the public key as ZelmorantMolvix.pubkey.

With --games N (more than the sample's twelve), the catalogue grows to N games: the
sample's games, then made-up ones (Resources/Catalogue/) that reuse the sample's game
pictures, all listed in the first subset of Main.applicationlist.txt ("All Games").

Each archive is made by `zm-pack archive` (--pack) from one folder of archives/, gathered
first into a staging folder: property files get CR LF line ends, as the engine writes
them; pictures are stored as they are; every file keeps its source's modification time.
With --pictures, the pictures the build packed (PICTURES/Molvix) join the product archive;
--font names the default face and each --font-file ENTRY=FILE another TrueType file,
both copied in below Resources/ (the sample keeps no font file of its own).
"""

import argparse
import os
import re
import shutil
import subprocess

CHANNEL = 7

BINARY_EXTENSIONS = (".tga", ".frame", ".sequence", ".ttf")


def file_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.lower().endswith(BINARY_EXTENSIONS):
        return data
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def make_archive(pack, folders, target, extra=None):
    """extra maps entry names to files, or to their bytes; they replace entries of the
    same name from the folders."""
    entries = {}
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for root, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(root, name)
                entries[os.path.relpath(path, folder).replace(os.sep, "/")] = path
    entries.update(extra or {})
    staging = target + ".files"
    shutil.rmtree(staging, ignore_errors=True)
    for name, value in entries.items():
        out = os.path.join(staging, name)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "wb") as f:
            f.write(value if isinstance(value, bytes) else file_bytes(value))
        if not isinstance(value, bytes):
            shutil.copystat(value, out)
    # The game folder is checked whole once it is made.
    subprocess.run([pack, "archive", staging, target, "--no-check"], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(staging)


SAMPLE_GAMES = 12
FIRST_MADE_UP_ID = 20001
MADE_UP_RECORD = """CMolvixApplicationInformation
{
	Game Display Name=Catalogue Game %(number)d
	ApplicationID=%(id)d
	Application Description Short=Game %(number)d of a large catalogue: a short description long enough to wrap onto more than two lines of the list, so that every row shows its cut with the three points.
	Application Description Medium=Game %(number)d of a large catalogue.
	Application Description Long=Game %(number)d of a large catalogue, made up to measure the menus at the size of a real publisher's catalogue.
	Bitmap Name=%(picture)dL
	Developer Logo Bitmap Name=Logo_Zelmorant
	ESRB Bitmap Name=ESRB_Everyone
	Developer Information=Developed by Zelmorant Games.
	Machine Requirements=Any machine of the last ten years.
	Download Size=%(size)d MB
	Price=$9.95
}
"""


def catalogue_entries(resources, games):
    """The archive entries of a catalogue of that many games: a record per made-up game
    and the application list whose first subset lists every game, sample games first."""
    entries = {}
    ids = []
    for number in range(1, games - SAMPLE_GAMES + 1):
        game_id = FIRST_MADE_UP_ID + number - 1
        ids.append(game_id)
        text = MADE_UP_RECORD % {"number": number, "id": game_id, "picture": 1001 + (number - 1) % SAMPLE_GAMES,
                                 "size": 5 + number % 40}
        entries["Resources/Catalogue/Game%05d.gameinfo.txt" % number] = text.replace("\n", "\r\n").encode()
    with open(os.path.join(resources, "Main.applicationlist.txt"), encoding="utf-8") as f:
        listing = f.read()
    first = re.search(r"(\tApplicationID List=Array\n\t*\{\n)(\t*)Item Count=(\d+)\n((?:\t*ApplicationID=\d+\n)*)",
                      listing)
    indent = first.group(2)
    listed = first.group(4) + "".join("%sApplicationID=%d\n" % (indent, game_id) for game_id in ids)
    listing = (listing[:first.start(2)] + "%sItem Count=%d\n" % (indent, int(first.group(3)) + len(ids)) + listed +
               listing[first.end():])
    entries["Resources/Main.applicationlist.txt"] = listing.replace("\n", "\r\n").encode()
    return entries


def copy_loose(folder, target):
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            out = os.path.join(target, os.path.relpath(path, folder))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            with open(out, "wb") as f:
                f.write(file_bytes(path))


def sign_release(tool, out, game, channel, library):
    keys = os.path.join(out, "keys")
    os.makedirs(keys)
    secret = os.path.join(keys, "sample.secretkey")
    public = os.path.join(keys, "sample.pubkey")
    subprocess.run([tool, "keygen", secret, public], check=True, stdout=subprocess.DEVNULL)
    shutil.copy(public, os.path.join(game, "ZelmorantMolvix.pubkey"))
    for folder, data_set, files in ((game, "Molvix", [library, "Molvix.dat"]),
                                    (game, "Application", ["Application.dat"]),
                                    (channel, "Channel", ["Channel.dat"])):
        subprocess.run([tool, "sign", secret, folder, data_set, "archive"] + files, check=True,
                       stdout=subprocess.DEVNULL)


def registry_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--library", action="append", default=[])
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--pack", required=True, help="the content tool zm-pack")
    parser.add_argument("--sign", help="the signing tool zm-sign")
    parser.add_argument("--pictures", help="the folder of the pictures the build packed")
    parser.add_argument("--font", help="a TrueType font that becomes the menus' default font")
    parser.add_argument("--font-file", action="append", default=[],
                        help="ENTRY=FILE: a TrueType file copied in as Resources/ENTRY")
    parser.add_argument("--games", type=int, default=SAMPLE_GAMES, help="the number of games of the catalogue")
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    game = os.path.join(out, "game")
    shared = os.path.join(out, "ProgramFiles", "ZelmorantMolvix")
    registry = os.path.join(out, "registry")
    channel = os.path.join(shared, "Channels", str(CHANNEL))
    for folder in (game, os.path.join(shared, "Molvix"), channel, registry):
        os.makedirs(folder)

    for library in args.library:
        shutil.copy2(library, game)
    archives = os.path.join(args.source, "archives")
    pictures = [os.path.join(args.pictures, "Molvix")] if args.pictures else []
    # The fonts' families "!default.ttf" and the others are TrueType files of the build
    # machine: no font file is kept with the sample data.
    extra = {"Resources/Fonts/!default.ttf": args.font} if args.font and os.path.isfile(args.font) else {}
    for given in args.font_file:
        entry, _, path = given.partition("=")
        if not entry or not os.path.isfile(path):
            parser.error("--font-file takes ENTRY=FILE of an existing file, not %r" % given)
        extra["Resources/" + entry] = path
    if args.games > SAMPLE_GAMES:
        extra.update(catalogue_entries(os.path.join(archives, "Molvix", "Resources"), args.games))
    make_archive(args.pack, [os.path.join(archives, "Molvix")] + pictures, os.path.join(game, "Molvix.dat"), extra)
    make_archive(args.pack, [os.path.join(archives, "Application")], os.path.join(game, "Application.dat"))
    make_archive(args.pack, [os.path.join(archives, "Channel")], os.path.join(channel, "Channel.dat"))
    copy_loose(os.path.join(args.source, "loose"), game)
    # What the sessions of the game folder load is checked as zm-pack check does.
    subprocess.run([args.pack, "check", game], check=True)
    if args.sign:
        sign_release(args.sign, out, game, channel, os.path.basename(args.library[0]))

    with open(os.path.join(registry, "LocalMachine.reg"), "w") as f:
        f.write("ZelmorantMolvix registry 1\n")
        f.write("[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n")
        f.write('"ProgramFilesDir"=%s\n' % registry_string(os.path.join(out, "ProgramFiles")))

    with open(args.stamp, "w") as f:
        f.write(out + "\n")


if __name__ == "__main__":
    main()
