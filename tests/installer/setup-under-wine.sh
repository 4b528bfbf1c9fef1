#!/usr/bin/env bash
# The Windows setup as a user meets it, under wine (WINEPREFIX from the environment):
# installed silently, the installed console tool verifies the sample, both programs start
# by their names alone as a calling program would start them (App Paths), the signatures
# verify (when a certificate is given), and the silent uninstaller leaves nothing of ours
# but the user's TextDirectory value.
#   setup-under-wine.sh SETUP.exe [CERTIFICATE.pem]
set -euo pipefail
setup=$1 certificate=${2:-}
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*" >&2; exit 1; }
win() { wine "$@" 2>/dev/null | tr -d '\r'; }

local_appdata=$(winepath -u "$(win cmd /c echo %LOCALAPPDATA%)")
start_menu=$(winepath -u "$(win cmd /c echo %APPDATA%)")/Microsoft/Windows/Start\ Menu/Programs
installed=$local_appdata/Programs/QL2019DM
app_paths='HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QL2019DM'

wine "$setup" /S
for file in QL2019DM.exe ql2019dm-cli.exe Uninstall.exe LICENSE THIRD-PARTY-NOTICES.txt \
            examples/W2_EXTRACT.txt; do
  [ -f "$installed/$file" ] || fail "the setup installed no $file"
done
[ -f "$start_menu/QL2019DM.lnk" ] || fail "no Start-menu shortcut QL2019DM.lnk"
[ "$(find "$start_menu" -iname '*ql2019dm*' | wc -l)" -eq 1 ] || fail "more than one Start-menu entry"
for value in Publisher DisplayVersion HelpLink EstimatedSize NoModify; do
  win reg query "$uninstall_key" /v "$value" | grep -q "$value" || fail "no $value in the uninstall entry"
done

bash tests/handoff/verify-sample.sh windows "$installed/ql2019dm-cli.exe" \
  examples/W2_EXTRACT.txt tests/fixtures/W2_EXTRACT.import.txt
echo "The installed console tool verified the sample."

# By name alone: a calling program finds each program under App Paths. (Windows' own
# ShellExecute looks there; wine's looks only under HKEY_LOCAL_MACHINE, so the value is
# read here as it would, and the program it names started from another folder.)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app_path() {  # NAME.exe: the program that App Paths names for NAME.exe, as a Unix path
  local value
  value=$(win reg query "$app_paths\\$1" /ve | sed -n 's/.*REG_SZ *//p')
  [ -n "$value" ] || fail "App Paths names no program for $1"
  winepath -u "$value" 2>/dev/null
}
cp examples/W2_EXTRACT.txt "$work/W2.txt"
(cd "$work" && wine "$(app_path ql2019dm-cli.exe)" verify "$(winepath -w "$work/W2.txt")" \
  >/dev/null 2>&1) || fail "ql2019dm-cli.exe found through App Paths failed"
[ -f "$work/2019DM_W2.txt" ] || fail "ql2019dm-cli.exe found through App Paths wrote no import file"
version=$(cd "$work" && wine "$(app_path QL2019DM.exe)" --version 2>/dev/null | tr -d '\r')
[[ $version == "QL2019DM "* ]] || fail "QL2019DM.exe found through App Paths: '$version'"
echo "Both programs are found by their names alone (App Paths) and run."

if [ -n "$certificate" ]; then
  for file in "$setup" "$installed/QL2019DM.exe" "$installed/ql2019dm-cli.exe" \
              "$installed/Uninstall.exe"; do
    osslsigncode verify -CAfile "$certificate" -in "$file" >"$work/verify.txt" 2>&1 ||
      fail "the signature of $(basename "$file") does not verify: $(tail -3 "$work/verify.txt")"
  done
  echo "The setup, both programs and the uninstaller are signed; the signatures verify."
fi

# While a program of ours runs, neither the setup nor the uninstaller changes anything: a
# silent one ends with status 2 (run in place, _?=, so that its status is its own).
QT_QPA_PLATFORM=offscreen wine "$installed/QL2019DM.exe" >/dev/null 2>&1 &
running=$!
sleep 4
before=$(cd "$installed" && find . -type f -printf '%p %s %T@\n' | sort)
status=0
wine "$installed/Uninstall.exe" /S "_?=$(winepath -w "$installed")" || status=$?
[ $status -eq 2 ] || fail "the uninstaller ended with $status while QL2019DM.exe ran, not 2"
status=0
wine "$setup" /S || status=$?
[ $status -eq 2 ] || fail "the setup ended with $status while QL2019DM.exe ran, not 2"
[ "$(cd "$installed" && find . -type f -printf '%p %s %T@\n' | sort)" = "$before" ] ||
  fail "files changed while QL2019DM.exe ran"
kill "$running" 2>/dev/null; pkill -f 'QL2019DM.exe' 2>/dev/null || true
wait "$running" 2>/dev/null || true
echo "With QL2019DM.exe running, the setup and the uninstaller changed nothing and ended with 2."

# The uninstaller copies itself away and returns at once: wait until it is done.
wine "$installed/Uninstall.exe" /S
for _ in $(seq 120); do
  [ -e "$installed" ] || break
  sleep 0.5
done
[ ! -e "$installed" ] || fail "left behind: $(find "$installed" | head -5)"
[ ! -e "$start_menu/QL2019DM.lnk" ] || fail "the Start-menu shortcut is left behind"
for key in "$uninstall_key" "$app_paths\\QL2019DM.exe" "$app_paths\\ql2019dm-cli.exe"; do
  if win reg query "$key" >/dev/null 2>&1; then fail "the key $key is left behind"; fi
done
win reg query 'HKCU\QUILLORY\Import\QL2019' /v TextDirectory | grep -q TextDirectory ||
  fail "the uninstaller removed the user's TextDirectory value"
echo "The uninstaller left nothing of ours but the user's TextDirectory value."
