#!/usr/bin/env bash
# Builds the Debian package zor_VERSION_ARCH.deb in ./build-package (Release,
# with Debian's hardening flags, no tests) and prints its path.
# Install it with: sudo apt install ./build-package/zor_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"
"$root/tools/install-deps.sh"
# Debian's flags (stack protector, fortify, relro and bindnow); file names in
# the programs relative to the source tree.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS CFLAGS LDFLAGS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_TESTS=OFF \
  -DZOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$build"/zor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/zor_*.deb
