#!/bin/sh
# Runs every fuzz target of a fuzz build (make fuzz) for FUZZ_SECONDS each, one after another, and
# prints per target the executions and libFuzzer's final coverage. With FUZZ_RUNS set, each target
# runs that many executions instead (FUZZ_SECONDS then only caps a target that stalls); FUZZ_TARGETS
# names the targets to run. Corpora grow under the build folder from one run to the next; the seeds
# are written afresh by the engine's own writers.
# Exit status 1 when a target crashed: its input is left in BUILD_DIR/artifacts/<target>/, to be
# minimised into tests/fuzz/regressions/<target>/.
set -eu
BUILD_DIR=${1:-build/fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-180}
[ -n "${FUZZ_SECONDS:-}" ] && SECONDS_SET=1 || SECONDS_SET=
RUNS_EACH=${FUZZ_RUNS:-}
FUZZ_ONLY=${FUZZ_TARGETS:-}
if [ -n "$RUNS_EACH" ]; then
    budget="-runs=$RUNS_EACH"
    what="$RUNS_EACH executions"
    [ -n "$SECONDS_SET" ] && budget="$budget -max_total_time=$SECONDS_EACH"
else
    budget="-max_total_time=$SECONDS_EACH"
    what="$SECONDS_EACH s"
fi
PROGRAMS="$BUILD_DIR/tests/fuzz/libfuzzer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

rm -rf "$BUILD_DIR/seeds"
"$PROGRAMS/velodra_fuzz_seeds" "$BUILD_DIR/seeds"

failed=""
report=""
for program in "$PROGRAMS"/velodra_fuzz_*; do
    target=${program##*/velodra_fuzz_}
    [ "$target" = seeds ] && continue
    if [ -n "$FUZZ_ONLY" ]; then
        case " $FUZZ_ONLY " in *" $target "*) ;; *) continue ;; esac
    fi
    corpus="$BUILD_DIR/corpus/$target"
    artifacts="$BUILD_DIR/artifacts/$target"
    log="$BUILD_DIR/logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$BUILD_DIR/logs" "$BUILD_DIR/seeds/$target"
    echo "fuzz: $target for $what (log: $log)"
    # Images are decoded under a 1 MiB budget (tests/fuzz/FuzzTargets.cpp): an allocation above
    # the malloc limit is a decoder that did not ask the budget, or a model that trusted a count.
    status=0
    # shellcheck disable=SC2086
    "$program" $budget -print_final_stats=1 -timeout=25 -rss_limit_mb=2048 \
        -malloc_limit_mb=256 -artifact_prefix="$artifacts/" "$corpus" "$BUILD_DIR/seeds/$target" >"$log" 2>&1 || status=$?
    final=$(grep -E '(DONE|INITED|pulse|NEW|REDUCE) +cov:' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    executions=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
    line=$(printf '%-6s executions %10s  %s' "$target" "$executions" "${final:-cov: ? ft: ?}")
    if [ "$status" -ne 0 ]; then
        line="$line  FAILED (status $status): $(ls "$artifacts" | tr '\n' ' ')"
        failed="$failed $target"
    fi
    report="$report$line
"
done

echo
echo "fuzz: results after $what per target"
printf '%s' "$report"
if [ -n "$failed" ]; then
    echo "fuzz: crashes in:$failed (see $BUILD_DIR/logs and $BUILD_DIR/artifacts)"
    exit 1
fi
