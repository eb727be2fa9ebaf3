#!/bin/sh
# Replays each fuzz target's corpus and seeds (grown by make fuzz in FUZZ_DIR) through the same
# target built for source coverage in COVERAGE_DIR, and prints per target the share of lines,
# functions and branches reached in the code that target exists for:
#   image targets   lib/platform/image/ (the codecs, the sniffing, the budget)
#   json, bson      lib/defs/ and lib/formats/ (the document readers into definitions)
#   vdm             lib/formats/ and lib/defs/ (the package file, its header and payloads)
# Full reports: COVERAGE_DIR/coverage/<target>.txt (llvm-cov report, one line per file).
set -eu
COVERAGE_DIR=${1:-build/fuzz-coverage}
FUZZ_DIR=${2:-build/fuzz}
PROGRAMS="$COVERAGE_DIR/tests/fuzz/libfuzzer"
OUT="$COVERAGE_DIR/coverage"
LLVM_COV=$(command -v llvm-cov || command -v llvm-cov-14)
LLVM_PROFDATA=$(command -v llvm-profdata || command -v llvm-profdata-14)
SOURCE_ROOT=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$OUT"

[ -d "$FUZZ_DIR/seeds" ] || "$PROGRAMS/velodra_fuzz_seeds" "$FUZZ_DIR/seeds"

printf '%-6s %8s  %-28s %-28s %-28s\n' target inputs "lines" "functions" "branches"
for program in "$PROGRAMS"/velodra_fuzz_*; do
    target=${program##*/velodra_fuzz_}
    [ "$target" = seeds ] && continue
    case $target in
        json|bson|vdm) sources="$SOURCE_ROOT/lib/formats $SOURCE_ROOT/lib/defs" ;;
        gltf) sources="$SOURCE_ROOT/lib/formats/gltf" ;;
        *) sources="$SOURCE_ROOT/lib/platform/image" ;;
    esac
    inputs=0
    dirs=""
    for d in "$FUZZ_DIR/corpus/$target" "$FUZZ_DIR/seeds/$target"; do
        if [ -d "$d" ]; then
            dirs="$dirs $d"
            inputs=$((inputs + $(find "$d" -type f | wc -l)))
        fi
    done
    [ -n "$dirs" ] || { echo "$target: no corpus in $FUZZ_DIR (run make fuzz first)"; continue; }
    rm -f "$OUT/$target".*.profraw
    # shellcheck disable=SC2086
    LLVM_PROFILE_FILE="$OUT/$target.%p.profraw" "$program" -runs=0 $dirs >"$OUT/$target.replay.log" 2>&1 || true
    "$LLVM_PROFDATA" merge -sparse "$OUT/$target".*.profraw -o "$OUT/$target.profdata"
    # shellcheck disable=SC2086
    "$LLVM_COV" report "$program" -instr-profile="$OUT/$target.profdata" $sources >"$OUT/$target.txt"
    # The TOTAL line: regions (3), functions (3), lines (3), branches (3), each count, missed, cover.
    total=$(grep '^TOTAL' "$OUT/$target.txt")
    set -- $total
    printf '%-6s %8s  %-28s %-28s %-28s\n' "$target" "$inputs" \
        "$(( $8 - $9 ))/$8 ($10)" "$(( $5 - $6 ))/$5 ($7)" "$(( ${11} - ${12} ))/${11} (${13})"
done
