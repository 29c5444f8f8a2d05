#!/usr/bin/env bash
# The layer rule of the engine folders, lowest first:
#   platform < runtime < objects < graphics < blit < windows < forms < interface
# A file includes engine headers of its own folder or of lower ones, save the edges
# allowed below; no Linux header appears outside platform/ (host/ is a program of its
# own; tests, benchmarks and fuzz targets drive processes and are not engine code);
# every header compiles on its own. Usage: check-layers.sh [C++ compiler]
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
layers="platform runtime objects graphics blit windows forms interface"
cxx="${1:-${CXX:-c++}}"
status=0

# Allowed upward includes, "file pattern (awk regex)  folder included":
#   graphics .cpp files draw through the blit types; no graphics header includes one.
#   Platform services speak engine strings; runtime/strings reaches the C library's
#   locale only through platform/CLocale.h, which includes no engine header.
#   A file list is a named list, so that choice lists and list boxes show folders.
#   The frame, font and sequence libraries are the library machinery typed on the
#   graphics classes they hold.
allowed='
^graphics/.*\.cpp$ blit
^platform/ runtime/strings
^runtime/files/FileList\.h$ objects/lists
^objects/libraries/(Frame|Font|Sequence)Library\.(h|cpp)$ graphics
'

# shellcheck disable=SC2086
files=$(git ls-files -- $(for l in $layers; do echo "$l/*.h" "$l/*.cpp"; done))

if ! echo "$files" | xargs awk -v layers="$layers" -v allowed="$allowed" '
    BEGIN {
        n = split(layers, names, " ")
        for (i = 1; i <= n; ++i) rank[names[i]] = i
        m = split(allowed, lines, "\n")
        for (i = 1; i <= m; ++i) if (split(lines[i], f, " ") == 2) { pat[++k] = f[1]; to[k] = f[2] }
    }
    match($0, /^[ \t]*#[ \t]*include[ \t]*"[a-z]+\//) {
        split(FILENAME, own, "/")
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        split(target, up, "/")
        if (!(up[1] in rank) || rank[up[1]] <= rank[own[1]]) next
        for (i = 1; i <= k; ++i)
            if (FILENAME ~ pat[i] && index(target, to[i] "/") == 1) next
        printf "%s:%d: includes %s, a higher layer\n", FILENAME, FNR, target; bad = 1
    }
    /^[ \t]*#[ \t]*include[ \t]*<(unistd|dlfcn|signal|cpuid|fcntl|dirent|pthread|poll|netdb|strings|pwd|spawn|termios|link|syslog|execinfo)\.h>/ ||
    /^[ \t]*#[ \t]*include[ \t]*<(sys|arpa|netinet)\// {
        if (FILENAME !~ /^platform\//) { printf "%s:%d: a Linux header outside platform/\n", FILENAME, FNR; bad = 1 }
    }
    END { exit bad }'; then
    status=1
fi

# Each header alone, two at a time.
if ! echo "$files" | grep '\.h$' | xargs -P 2 -I{} sh -c \
    'printf "#include \"%s\"\n" "$1" | "$0" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I. -x c++ - \
       || { echo "$1: does not compile on its own"; exit 1; }' "$cxx" {}; then
    status=1
fi
exit $status
