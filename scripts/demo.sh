#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the demo
# through the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release
cmake --build --preset release --target demo
./build/release/examples/demo
