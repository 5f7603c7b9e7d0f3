#!/usr/bin/env bash
# Starts zor under Xvfb in a temporary folder with a sample database and saves
# pictures of the main window (zorl.png), the department window (zord.png) and
# the whole screen (screen.png) into the folder given (default ./screenshots).
# The first start provisions the data source and the database file; sample
# students and departments are then stored, and the second start opens the
# windows and takes the pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-screenshots}" && cd "${1:-screenshots}" && pwd)
zor=$(realpath "${ZOR_BIN:-$root/build/src/zor}")
[ -x "$zor" ] || { echo "zor is not built: $zor (run tools/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ODBCINI="$work/odbc.ini"
export ZOR_SCREENSHOT_DIR="$out"
unset QT_QPA_PLATFORM
cd "$work"
printf '[configer]\nxi=计算机科学与技术系\nnianji=2023\n' > tavikon.INI

run() { xvfb-run -a -s "-screen 0 1366x768x24" "$zor" || true; }

# First start: provisions the data source and zor.mdb, then ends.
run
[ -f zor.mdb ] || { echo "the first start did not provision zor.mdb" >&2; exit 1; }
sqlite3 zor.mdb <<'SQL'
INSERT INTO "表2" ("系") VALUES ('计算机科学与技术系'), ('数学系'), ('外国语学院');
INSERT INTO "表1" VALUES
 ('计算机科学与技术系','2023','张三','1','410105200005060011','2000-05-06 00:00:00','202309','202707','河南省郑州市金水区文化路100号院3号楼2单元501室','1','0','4'),
 ('数学系','2022','李四','2','410105200102030025','2001-02-03 00:00:00','202209','202607','河南省开封市鼓楼区','0','1','3'),
 ('外国语学院','2023','欧阳明月','9','410105199911110038','1999-11-11 00:00:00','202309','202707','郑州市二七区','1','0','4');
SQL
# Second start: opens the windows, lists the students and takes the pictures.
run
ls -l "$out"/*.png
