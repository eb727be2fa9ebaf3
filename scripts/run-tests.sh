#!/bin/sh
# Runs every test of a build directory through CTest and prints a summary.
set -eu
BUILD_DIR=${1:-build/asan}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
