#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every
# test twice: a RelWithDebInfo build (build-test/) and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, asserts on (build-asan/).
# Warnings are errors in both. Fails when any step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="$(nproc)"

find app bench db ops scan tests views \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

for preset in test asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
