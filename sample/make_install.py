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

Each archive is a stored zip of one folder of archives/, entry names relative to that
folder. Property files get CR LF line ends, as the engine writes them.
"""

import argparse
import os
import shutil
import subprocess
import zipfile

CHANNEL = 7
FIXED_TIME = (2024, 1, 1, 12, 0, 0)


def property_text(path):
    with open(path, "rb") as f:
        text = f.read().replace(b"\r\n", b"\n")
    return text.replace(b"\n", b"\r\n")


def make_archive(folder, target):
    with zipfile.ZipFile(target, "w", zipfile.ZIP_STORED) as archive:
        for root, _, files in sorted(os.walk(folder)):
            for name in sorted(files):
                path = os.path.join(root, name)
                entry = zipfile.ZipInfo(os.path.relpath(path, folder).replace(os.sep, "/"), FIXED_TIME)
                entry.compress_type = zipfile.ZIP_STORED
                archive.writestr(entry, property_text(path))


def copy_loose(folder, target):
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            out = os.path.join(target, os.path.relpath(path, folder))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            with open(out, "wb") as f:
                f.write(property_text(path))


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
    parser.add_argument("--sign", help="the signing tool zm-sign")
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
    make_archive(os.path.join(archives, "Molvix"), os.path.join(game, "Molvix.dat"))
    make_archive(os.path.join(archives, "Application"), os.path.join(game, "Application.dat"))
    make_archive(os.path.join(archives, "Channel"), os.path.join(channel, "Channel.dat"))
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
