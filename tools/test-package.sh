#!/usr/bin/env bash
# Builds the Debian package and checks it as a school's technician meets it:
# its control fields and lintian; unpacked into a temporary root (dpkg -x), the
# menu entry, the AppStream metadata, the manual pages, the bash completion,
# --version, and a first and a second start of the window program on the
# offscreen platform from an empty home; and, run as root, the package
# installed with apt and used from /usr/bin (removed again after, unless it was
# installed before).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fail() {
  echo "test-package: $*" >&2
  exit 1
}
step() { printf -- '-- %s\n' "$*"; }

deb=$("$root/tools/build-package.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-deb -f "$deb" Version)
fixture="$root/tests/fixtures/workbooks/producers/students-20.libreoffice.xlsx"

step "control fields of $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libsqliteodbc odbcinst qt6-translations-l10n libqt6widgets6 libodbc2 libxlsxwriter4 libpq5; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "odbc-postgresql, fcitx5-frontend-qt6" ] ||
  fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
description=$(dpkg-deb -f "$deb" Description)
grep -q "学生信息采集" <<<"$description" || fail "no Chinese in the Description"

step "lintian"
lintian --fail-on error --display-level '>=warning' "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

step "unpacked into a temporary root"
dpkg -x "$deb" "$work/root"
share="$work/root/usr/share"
desktop-file-validate "$share/applications/zor.desktop"
grep -qx 'Name\[zh_CN\]=学生信息采集' "$share/applications/zor.desktop" || fail "desktop entry name"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo"
# The tree as installed: the metadata with its menu entry and icon.
appstreamcli validate-tree --no-net "$work/root"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
for size in 16x16 48x48 256x256 scalable; do
  ls "$share/icons/hicolor/$size/apps/"zor.* >/dev/null || fail "no $size icon"
done
# Nothing in the programs names the source tree they were built in.
if grep -lF "$root" "$work/root/usr/bin/"*; then fail "the programs name $root"; fi

step "manual pages"
for page in man1/zor.1.gz man1/zor-cli.1.gz zh_CN/man1/zor.1.gz zh_CN/man1/zor-cli.1.gz; do
  [ -f "$share/man/$page" ] || fail "no manual page $page"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

bin="$work/root/usr/bin"
step "--version"
[ "$("$bin/zor-cli" --version)" = "zor-cli $version" ] || fail "zor-cli --version: $("$bin/zor-cli" --version)"
[ "$(env -u DISPLAY "$bin/zor" --version)" = "zor $version" ] || fail "zor --version"

step "bash completion offers every command and option of zor-cli --help"
# The words the completion offers for the command line "zor-cli $@", the
# last argument being the word under the cursor.
complete_words() {
  bash -c '. /usr/share/bash-completion/bash_completion
    . "$1"; shift
    COMP_WORDS=(zor-cli "$@"); COMP_CWORD=$#
    COMP_LINE="zor-cli $*"; COMP_POINT=${#COMP_LINE}
    _zor_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/zor-cli" "$@"
}
commands=$("$bin/zor-cli" --help | sed -n '/^Subcommands:/,/^$/p' | awk '/^  [a-z]/ {print $1}')
[ "$(wc -w <<<"$commands")" -ge 9 ] || fail "zor-cli --help lists these commands: $commands"
offered=$(complete_words "")
for c in $commands; do grep -qx "$c" <<<"$offered" || fail "completion lacks the command $c"; done
for c in $commands; do
  offered=$(complete_words "$c" --)
  for o in $("$bin/zor-cli" "$c" --help | sed -n '/^Options:/,/^$/p' | awk '/^  -/ {print $1}' |
    grep -oE -- '--[a-z-]+'); do
    grep -qx -- "$o" <<<"$offered" || fail "completion of $c lacks $o"
  done
done

# Starts a zor as the menu entry does (its Exec line) from an empty home on
# the offscreen platform, twice: the first start sets up ~/zor (owner-only),
# its database and the data source and ends; the second opens the main window
# (the unattended run of ZOR_SCREENSHOT_DIR takes its picture and quits).
read -ra menu_command <<<"$(sed -n 's/^Exec=//p' "$share/applications/zor.desktop")"
[ "${menu_command[0]}" = zor ] || fail "the menu entry starts ${menu_command[*]}"
first_and_second_start() {
  local zor=$1 home
  home=$(mktemp -d "$work/home.XXXXXX")
  local run=(env -i PATH=/usr/bin:/bin HOME="$home" ODBCINI="$home/.odbc.ini" LANG=C.UTF-8
    QT_QPA_PLATFORM=offscreen ZOR_SCREENSHOT_DIR="$home/shots" timeout 120 "$zor"
    "${menu_command[@]:1}")
  mkdir "$home/shots"
  local status=0
  (cd / && "${run[@]}") >"$home/first.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "first start of $zor ended with $status: $(cat "$home/first.log")"
  grep -q '本地数据库不存在' "$home/first.log" || fail "first start: $(cat "$home/first.log")"
  [ "$(stat -c %a "$home/zor")" = 700 ] || fail "~/zor is not owner-only"
  [ -s "$home/zor/zor.mdb" ] || fail "the first start made no ~/zor/zor.mdb"
  grep -q "DBQ *= *$home/zor/zor.mdb" "$home/.odbc.ini" || fail "data source: $(cat "$home/.odbc.ini")"
  status=0
  (cd / && "${run[@]}") >"$home/second.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "second start of $zor ended with $status: $(cat "$home/second.log")"
  [ -s "$home/shots/zorl.png" ] || fail "the second start showed no main window"
  # From a terminal, without --data-folder, the working directory holds zor.mdb.
  mkdir "$home/desk"
  (cd "$home/desk" && env -i PATH=/usr/bin:/bin HOME="$home" ODBCINI="$home/.odbc.ini" \
    QT_QPA_PLATFORM=offscreen ZOR_SCREENSHOT_DIR="$home/shots" timeout 120 "$zor") >/dev/null 2>&1 || true
  [ -s "$home/desk/zor.mdb" ] || fail "a start in a folder made no zor.mdb there"
}

step "first and second start of the unpacked zor"
first_and_second_start "$bin/zor"

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "test-package: not root: the package was not installed"
  exit 0
fi
step "apt install of the package itself"
installed_before=$(dpkg-query -W -f='${Status}' zor 2>/dev/null | grep -c 'install ok installed' || true)
[ "$installed_before" -eq 0 ] && trap 'apt-get purge -y zor >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null
[ "$(/usr/bin/zor-cli --version)" = "zor-cli $version" ] || fail "installed zor-cli --version"
rows=$(cd / && /usr/bin/zor-cli import "$fixture" | awk -F'\t' 'NF == 12' | wc -l)
[ "$rows" -eq 20 ] || fail "installed zor-cli import gave $rows rows of twelve fields, not 20"
[ "$(man -w zor-cli)" = /usr/share/man/man1/zor-cli.1.gz ] || fail "man -w zor-cli: $(man -w zor-cli)"
[ "$(man -L zh_CN -w zor-cli)" = /usr/share/man/zh_CN/man1/zor-cli.1.gz ] ||
  fail "man -L zh_CN -w zor-cli: $(man -L zh_CN -w zor-cli)"
first_and_second_start /usr/bin/zor
echo "test-package: $(basename "$deb") installed and checked"
