#!/usr/bin/env bash
# Installs what is missing, builds Tobrel in Release and makes its Debian
# package build-package/tobrel_<version>_<arch>.deb
# (install it with: sudo apt install ./build-package/tobrel_*.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DTOBREL_TESTS=OFF >/dev/null
cmake --build build-package -j"$(nproc)" --target Tobrel
rm -f build-package/tobrel_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/tobrel_*.deb
