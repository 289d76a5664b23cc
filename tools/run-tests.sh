#!/usr/bin/env bash
# Builds everything twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds. A test
# without a time limit of its own gets 600 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The plain build is the release build a packager makes, so that what
# warns only at its optimisation fails here first.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPAF_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

status=0
echo "== tests"
(cd build && ctest -j"$jobs" --timeout 600 --output-on-failure) || status=1
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --timeout 600 --output-on-failure) || status=1
exit $status
