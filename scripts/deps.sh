#!/usr/bin/env bash
# Installs the Debian 12 packages Tobrel needs, only those that are missing.
set -euo pipefail
pkgs=(build-essential cmake pkg-config ccache qt6-base-dev qt6-base-dev-tools
      libqt6sql6-sqlite libsqlite3-dev sqlite3 fonts-noto-cjk qt6-translations-l10n xdg-utils
      clang-format dpkg-dev qt6-l10n-tools qt6-tools-dev
      postgresql-15 postgresql-client-15 libpq-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
