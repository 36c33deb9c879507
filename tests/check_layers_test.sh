#!/bin/sh
# The layer check itself, against the README's drawing: a small tree with
# one include per case, each one off the drawing (upwards, sideways, to a
# folder not drawn, in angle brackets too) must be caught and named, each
# one along an edge must pass; then two object files, one calling into the
# other's folder, each way.
#
#   check_layers_test.sh CHECK_LAYERS CXX NM
set -eu
script=$1 cxx=$2 nm=$3
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
tree=$top/src
mkdir "$tree"
failed=0

# Runs the check on the tree; `expect` pass or fail, and a failure must
# name `named`.
judge() {
    expect=$1 named=$2 what=$3
    shift 3
    if out=$(sh "$script" "$tree" "$@" 2>&1); then got=pass; else got=fail; fi
    if [ "$got" != "$expect" ]; then
        echo "$what: expected $expect, got $got: $out"
        failed=1
    elif [ "$got" = fail ] && ! printf '%s' "$out" | grep -q "$named"; then
        echo "$what: the failure does not name $named: $out"
        failed=1
    fi
}

check() {
    expect=$1 folder=$2 line=$3
    rm -rf "${tree:?}"/*
    mkdir -p "$tree/$folder"
    printf '%s\n' "$line" >"$tree/$folder/file.cpp"
    judge "$expect" "$folder/file.cpp" "$folder/file.cpp with '$line'"
}

# Upwards, quoted, however the path is written.
check fail console '#include "control/menu.h"'
check fail console '#include "../control/menu.h"'
check fail files '#include "./analysis/scanner.h"'
check fail numbers '  #  include "console/console.h"'
check fail terminal '#include "../../src/analysis/report.h"'
check fail console '#include "terminal/backends.h"'
# Sideways: the three rooms above the console use none of each other.
check fail files '#include "screens/screens.h"'
check fail terminal '#include "host/host.h"'
check fail screens '#include "../terminal/terminal.h"'
# Below, but not along an edge: the console uses base alone.
check fail console '#include "numbers/numbers.h"'
# In angle brackets.
check fail base '#include <host/host.h>'
check fail console '#include <terminal/backends.h>'
# A folder the drawing does not have.
check fail widgets '#include "base/failure.h"'
# Along the edges, and what is no folder of the program's.
check pass console '#include "base/failure.h"'
check pass screens '#include "../numbers/numbers.h"'
check pass analysis '#include "screens/screens.h"'
check pass terminal '#include "console/console.h"'
check pass control '#include "analysis/scanner.h"'
check pass console '#include "glyphs.h"'
check pass console '#include <string>'
check pass files '#include <sys/stat.h>'

# Calls: a function defined in the terminal, called from the console and
# the other way round, as the library's object files hold them.
rm -rf "${tree:?}"/*
mkdir -p "$tree/console" "$tree/terminal"
printf 'void waitHere(int);\nvoid waitALittle() { waitHere(1); }\n' >"$tree/console/pause.cpp"
printf 'void waitALittle();\nvoid waitHere(int) {}\nvoid pauseNow() { waitALittle(); }\n' \
    >"$tree/terminal/sleep.cpp"
"$cxx" -c "$tree/console/pause.cpp" -o "$tree/console/pause.cpp.o"
"$cxx" -c "$tree/terminal/sleep.cpp" -o "$tree/terminal/sleep.cpp.o"
rm "$tree/console/pause.cpp" "$tree/terminal/sleep.cpp"
judge fail "console/pause.cpp.o calls waitHere" "the console calling the terminal" \
    --objects "$nm" "$tree/console/pause.cpp.o" "$tree/terminal/sleep.cpp.o"
# Without the call up, the call down alone passes.
printf 'void waitALittle();\nvoid pauseNow() { waitALittle(); }\n' >"$tree/terminal/sleep.cpp"
"$cxx" -c "$tree/terminal/sleep.cpp" -o "$tree/terminal/sleep.cpp.o"
rm "$tree/terminal/sleep.cpp"
judge pass "" "the terminal calling the console" \
    --objects "$nm" "$tree/console/pause.cpp.o" "$tree/terminal/sleep.cpp.o"
exit $failed
