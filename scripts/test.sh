#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test;
# ends with the wall time of the build (configure included) and of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

start=$SECONDS
cmake --preset asan
cmake --build --preset asan -j "$jobs"
build_time=$((SECONDS - start))

start=$SECONDS
status=0
ctest --preset asan -j "$jobs" || status=$?
test_time=$((SECONDS - start))

echo "build: ${build_time} s"
echo "tests: ${test_time} s"
exit "$status"
