#!/bin/sh
# Replays each fuzz target's corpus and seeds (grown by make fuzz in FUZZ_DIR) through the same
# target built for source coverage in COVERAGE_DIR, and prints per target the share of lines,
# functions and branches reached in the code that target exists for:
#   image targets   the format's own codec files in lib/platform/image/ and the codec entry
#                   (BitmapCodec.cpp: sniffing, the budget); bmp, gif and tga share the stb files
#   json, bson, vdm lib/defs/ and lib/formats/ (the document readers into definitions)
#   gltf            lib/formats/gltf/
# Full reports: COVERAGE_DIR/coverage/<target>.txt (llvm-cov report, one line per file).
set -eu
COVERAGE_DIR=${1:-build/fuzz-coverage}
FUZZ_DIR=${2:-build/fuzz}
PROGRAMS="$COVERAGE_DIR/tests/fuzz/libfuzzer"
OUT="$COVERAGE_DIR/coverage"
LLVM_COV=$(command -v llvm-cov || command -v llvm-cov-14)
LLVM_PROFDATA=$(command -v llvm-profdata || command -v llvm-profdata-14)
mkdir -p "$OUT"

[ -d "$FUZZ_DIR/seeds" ] || "$PROGRAMS/velodra_fuzz_seeds" "$FUZZ_DIR/seeds"

printf '%-6s %8s  %-28s %-28s %-28s\n' target inputs "lines" "functions" "branches"
for program in "$PROGRAMS"/velodra_fuzz_*; do
    target=${program##*/velodra_fuzz_}
    [ "$target" = seeds ] && continue
    case $target in
        json|bson|vdm) folders='lib/(formats|defs)/' ;;
        gltf) folders='lib/formats/gltf/' ;;
        bmp|gif|tga) folders='lib/platform/image/(BitmapCodec|StbCodecs|StbInputChecks)\.cpp' ;;
        jpeg) folders='lib/platform/image/(BitmapCodec|JpegDecoder)\.cpp' ;;
        png) folders='lib/platform/image/(BitmapCodec|PngDecoder)\.cpp' ;;
        tiff) folders='lib/platform/image/(BitmapCodec|TiffCodec)\.cpp' ;;
        dds) folders='lib/platform/image/(BitmapCodec|DdsCodec|DdsReader|BlockCompression)\.cpp' ;;
        *) folders='lib/' ;;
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
    "$LLVM_COV" report "$program" -instr-profile="$OUT/$target.profdata" >"$OUT/$target.txt"
    # One row per file: name, then regions, functions, lines and branches as count, missed, cover;
    # the rows of the target's folders are summed.
    awk -v target="$target" -v inputs="$inputs" -v folders="$folders" '
        $1 ~ folders && NF == 13 { f += $5; fm += $6; l += $8; lm += $9; b += $11; bm += $12 }
        function share(all, missed) { return sprintf("%d/%d (%.1f%%)", all - missed, all, all ? 100 * (all - missed) / all : 0) }
        END { printf "%-6s %8s  %-28s %-28s %-28s\n", target, inputs, share(l, lm), share(f, fm), share(b, bm) }
    ' "$OUT/$target.txt"
done
