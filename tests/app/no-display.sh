#!/usr/bin/env bash
# The desktop program without a display: --help and --version still answer; anything else
# says in one sentence what to do and ends with status 2, rather than Qt's abort.
#   no-display.sh QL2019DM
set -uo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
run_bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

out=$(run_bare --version 2>&1); status=$?
[ $status -eq 0 ] && [[ $out == "QL2019DM "* ]] || fail "--version: status $status, '$out'"
out=$(run_bare --help 2>&1); status=$?
[ $status -eq 0 ] && [[ $out == "Usage: QL2019DM"* ]] || fail "--help: status $status"

for args in "" "/nonexistent/extract.txt"; do
  err=$(run_bare $args 2>&1 >/dev/null); status=$?
  [ $status -eq 2 ] || fail "'$args': status $status, not 2"
  [ "$err" = "QL2019DM: no display: set DISPLAY or use ql2019dm-cli" ] || fail "'$args': '$err'"
done
echo "no display: one sentence, status 2; --help and --version answer"
