#!/bin/sh
# Installs the Debian packages the build, the tests, the demonstration and make fuzz need
# (libclang-rt-14-dev holds libFuzzer and clang's sanitizer runtimes, llvm the coverage tools).
# Idempotent: asks dpkg first and calls apt-get only for what is missing.
set -eu

PACKAGES="
cmake ninja-build g++ make pkg-config
zlib1g-dev liblz4-dev rapidjson-dev libbson-dev libtinygltf-dev
libglfw3-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libepoxy-dev
libstb-dev libtiff-dev libpng-dev libturbojpeg0-dev libgif-dev
libgtest-dev libgmock-dev libbenchmark-dev glslang-tools glslang-dev libmeshoptimizer-dev
xvfb xauth libx11-dev libxtst-dev
clang libclang-rt-14-dev llvm
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing="$missing $p"
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

# The formatting tests also run under a comma-decimal locale when one exists.
if command -v localedef >/dev/null 2>&1 && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
fi

if [ -z "$missing" ]; then
    exit 0
fi

echo "install-deps: installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
