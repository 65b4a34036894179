#!/usr/bin/env bash
# Installs what is missing, builds Tobrel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBREL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target Tobrel
exec build/Tobrel "$@"
