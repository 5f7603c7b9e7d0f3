#!/usr/bin/env bash
# Installs every Debian package zor needs to build, run and test. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6printsupport6 libgl-dev qt6-translations-l10n
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql postgresql libpq-dev
  libsqlite3-dev sqlite3 libicu-dev
  libxlsxwriter-dev libisal-dev libminizip-dev libexpat1-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  fonts-noto-cjk fonts-wqy-microhei xvfb xauth x11-utils poppler-utils unzip python3-openpyxl python3-xlrd
  clang-14 libclang-rt-14-dev
  dpkg-dev file librsvg2-bin lintian desktop-file-utils appstream man-db bash-completion
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
