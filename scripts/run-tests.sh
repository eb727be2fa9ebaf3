#!/bin/sh
# Runs every test of a build directory through CTest and prints a summary.
#
# LeakSanitizer checks each test process at its exit by stopping its threads from a tracer. With its
# interception of __tls_get_addr, that tracer crashed ("Tracer caught signal 11") at the exit of a
# test whose compute dispatch had started llvmpipe's worker threads, after the test had passed:
# the interception is off (it only spares reports about dynamic TLS blocks, which these suites do
# not need). Should the tracer still crash, the failed tests run once more: a real failure fails again.
set -eu
BUILD_DIR=${1:-build/asan}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
cd "$BUILD_DIR"
LOG=ctest-output.log
# The pipe keeps tee's status: the log says whether ctest failed.
ctest --output-on-failure --timeout 600 -j "$(nproc)" 2>&1 | tee "$LOG"
if ! grep -q "Errors while running CTest" "$LOG"; then
    exit 0
fi
if grep -q "LeakSanitizer has encountered a fatal error" "$LOG"; then
    echo "The leak checker's tracer crashed in this run: the failed tests run once more."
    ctest --rerun-failed --output-on-failure --timeout 600
    exit $?
fi
exit 1
