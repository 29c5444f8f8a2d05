#!/usr/bin/env bash
# The layer rule of the engine folders, lowest first:
#   platform < runtime < objects < graphics < blit < windows < forms < interface
# A file includes engine headers of its own folder or of lower ones, by their path from
# the source root in quotes ("windows/ListBox.h"), save the edges allowed below; no
# include climbs with "..", and none names an engine header in <>. Outside platform/
# only the standard headers and the named outside libraries' are included (host/ is a
# program of its own; tests, benchmarks and fuzz targets drive processes and are not
# engine code). Every header compiles on its own.
#
# The check first runs on the planted faults of scripts/layer-faults.txt and fails
# unless it tells each of them as that file says. Usage: check-layers.sh [C++ compiler]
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

# The headers of the C++ and C standard libraries. <csignal> and <signal.h> are left
# out: signals are a Linux service here, as in platform/CpuId.cpp.
standard='
algorithm any array atomic barrier bit bitset charconv chrono compare complex concepts
condition_variable coroutine deque exception execution expected filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers
numeric optional ostream print queue random ranges ratio regex scoped_allocator
semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h
setjmp.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h
time.h uchar.h wchar.h wctype.h
'
# The outside libraries' headers: zlib, libjpeg, FreeType (whose other headers are
# named by its FT_..._H macros), libsodium, and the SSE2 intrinsics of the group-form
# routines.
named='zlib.h jpeglib.h jerror.h ft2build.h sodium.h emmintrin.h'

# Reads "file:line:text" records of #include lines and writes one line for each that
# breaks the rule; fails when it wrote any.
check_includes() {
    awk -v layers="$layers" -v allowed="$allowed" -v known="$standard $named" '
    BEGIN {
        n = split(layers, names, " ")
        for (i = 1; i <= n; ++i) rank[names[i]] = i
        m = split(allowed, lines, "\n")
        for (i = 1; i <= m; ++i) if (split(lines[i], f, " ") == 2) { pat[++k] = f[1]; to[k] = f[2] }
        m = split(known, list, /[ \n]+/)
        for (i = 1; i <= m; ++i) if (list[i] != "") header[list[i]] = 1
    }
    {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        line = rest; sub(/:.*/, "", line)
        text = substr(rest, length(line) + 2)
        where = file ":" line ": "
        split(file, own, "/")
        spec = text; sub(/^[ \t]*#[ \t]*include[ \t]*/, "", spec)
        if (spec ~ /^"/) {
            target = spec; sub(/^"/, "", target); sub(/".*$/, "", target); angled = 0
        } else if (spec ~ /^</) {
            target = spec; sub(/^</, "", target); sub(/>.*$/, "", target); angled = 1
        } else {
            macro = spec; sub(/[ \t\/].*$/, "", macro)
            if (macro !~ /^FT_[A-Z0-9_]+_H$/) { print where "includes " macro ", a name this check cannot follow"; bad = 1 }
            next
        }
        if (target ~ /(^|\/)\.\.(\/|$)/) {
            print where "includes " target ", climbing with \"..\": name it by its path from the source root"; bad = 1
            next
        }
        split(target, up, "/")
        if (angled && (up[1] in rank)) {
            print where "includes <" target ">: engine headers are included in quotes"; bad = 1
            next
        }
        if (angled) {
            if (own[1] != "platform" && !(target in header)) {
                print where "includes <" target ">, neither a standard header nor a named library'"'"'s, outside platform/"
                bad = 1
            }
            next
        }
        if (!(up[1] in rank) || rank[up[1]] <= rank[own[1]]) next
        for (i = 1; i <= k; ++i)
            if (file ~ pat[i] && index(target, to[i] "/") == 1) next
        print where "includes " target ", a higher layer"; bad = 1
    }
    END { exit bad }'
}

# The planted faults: every row that names a fault must be told with it, and no other.
self_test() {
    local table=scripts/layer-faults.txt said row file include expected line
    said=$(grep -v '^#' "$table" | grep -v '^[[:space:]]*$' |
        awk -F'|' '{ printf "%s:%d:%s\n", $1, NR, $2 }' | check_includes)
    row=0
    local wrong=0
    while IFS='|' read -r file include expected; do
        row=$((row + 1))
        line=$(printf '%s\n' "$said" | awk -v at="$file:$row: " 'index($0, at) == 1')
        if [ "$expected" = "ok" ]; then
            [ -z "$line" ] || { echo "layer check self-test: $file: $include: should pass, but: $line"; wrong=1; }
        elif [[ "$line" != *"$expected"* ]]; then
            echo "layer check self-test: $file: $include: should say \"$expected\", said: ${line:-nothing}"
            wrong=1
        fi
    done < <(grep -v '^#' "$table" | grep -v '^[[:space:]]*$')
    return $wrong
}

if ! self_test; then
    echo "the layer check does not tell its planted faults: fix scripts/check-layers.sh"
    exit 1
fi

# shellcheck disable=SC2086
files=$(git ls-files -- $(for l in $layers; do echo "$l/*.h" "$l/*.cpp"; done))

if ! echo "$files" | xargs grep -HnE '^[ \t]*#[ \t]*include' | check_includes; then
    status=1
fi

# Each header alone, two at a time.
if ! echo "$files" | grep '\.h$' | xargs -P 2 -I{} sh -c \
    'printf "#include \"%s\"\n" "$1" | "$0" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I. -x c++ - \
       || { echo "$1: does not compile on its own"; exit 1; }' "$cxx" {}; then
    status=1
fi
exit $status
