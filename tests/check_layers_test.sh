#!/bin/sh
# The layer check itself: a small tree with one include per case, each one
# pointing up must be caught (and named), each one pointing down or sideways
# must pass.
set -eu
script=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0
check() {
    expect=$1 folder=$2 line=$3
    rm -rf "$tree"/*
    mkdir -p "$tree/$folder"
    printf '%s\n' "$line" >"$tree/$folder/file.cpp"
    if out=$(sh "$script" "$tree" 2>&1); then got=pass; else got=fail; fi
    if [ "$got" != "$expect" ]; then
        echo "$folder/file.cpp with '$line': expected $expect, got $got: $out"
        failed=1
    elif [ "$got" = fail ] && ! printf '%s' "$out" | grep -q "$folder/file.cpp"; then
        echo "$folder/file.cpp with '$line': the failure does not name the file: $out"
        failed=1
    fi
}
check fail console '#include "control/menu.h"'
check fail console '#include "../control/menu.h"'
check fail files '#include "./analysis/scanner.h"'
check fail numbers '  #  include "console/console.h"'
check fail terminal '#include "../../src/analysis/report.h"'
check fail console '#include "terminal/backends.h"'
check pass console '#include "base/failure.h"'
check pass console '#include "../numbers/numbers.h"'
check pass files '#include "screens/screens.h"'
check pass terminal '#include "console/console.h"'
check pass control '#include "analysis/scanner.h"'
check pass console '#include <string>'
exit $failed
