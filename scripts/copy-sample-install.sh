#!/usr/bin/env bash
# Makes DEST a fresh copy of the build's sample install, its registry's program-files
# folder pointing into the copy:
#
#   copy-sample-install.sh DEST
#
# A session writes into its install (the channel archive copied in, caches, registry
# values), and the tests read build/sample-install as the build made it: sessions run
# on a copy.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
made="$root/build/sample-install"
[ $# -eq 1 ] || { echo "usage: copy-sample-install.sh DEST" >&2; exit 1; }
[ -d "$made" ] || { echo "copy-sample-install.sh: no $made: build first (./scripts/run-main.sh)" >&2; exit 1; }
mkdir -p "$(dirname "$1")"
dest="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
[ "$dest" != "$made" ] || { echo "copy-sample-install.sh: DEST is the sample install itself" >&2; exit 1; }
rm -rf "$dest"
cp -a "$made" "$dest"
sed -i "s|\"ProgramFilesDir\"=\"$made/|\"ProgramFilesDir\"=\"$dest/|" "$dest/registry/LocalMachine.reg"
