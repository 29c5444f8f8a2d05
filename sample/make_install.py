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

Each archive is made by `zm-pack archive` (--pack) from one folder of archives/, gathered
first into a staging folder: property files get CR LF line ends, as the engine writes
them; pictures are stored as they are; every file keeps its source's modification time.
With --pictures, the pictures the build drew (PICTURES/Molvix) join the product archive.
"""

import argparse
import os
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
    entries = dict(extra or {})
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for root, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(root, name)
                entries[os.path.relpath(path, folder)] = path
    staging = target + ".files"
    shutil.rmtree(staging, ignore_errors=True)
    for name, path in entries.items():
        out = os.path.join(staging, name)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "wb") as f:
            f.write(file_bytes(path))
        shutil.copystat(path, out)
    subprocess.run([pack, "archive", staging, target], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(staging)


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
    parser.add_argument("--pictures", help="the folder of the pictures the build drew")
    parser.add_argument("--font", help="a TrueType font that becomes the menus' default font")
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
    # The fonts' family "!default.ttf" is a TrueType file of the build machine: no font
    # file is kept with the sample data.
    fonts = {"Resources/Fonts/!default.ttf": args.font} if args.font and os.path.isfile(args.font) else {}
    make_archive(args.pack, [os.path.join(archives, "Molvix")] + pictures, os.path.join(game, "Molvix.dat"), fonts)
    make_archive(args.pack, [os.path.join(archives, "Application")], os.path.join(game, "Application.dat"))
    make_archive(args.pack, [os.path.join(archives, "Channel")], os.path.join(channel, "Channel.dat"))
    copy_loose(os.path.join(args.source, "loose"), game)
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
