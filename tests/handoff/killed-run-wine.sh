#!/usr/bin/env bash
# A Windows console tool that is killed while it converts leaves no pending file behind:
# the file is marked for deletion until it is committed, so the system removes it when the
# process's handles close, however the process ends. Run under wine (WINEPREFIX from the
# environment, a wine server running).
#   killed-run-wine.sh CLI.exe
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# One W-2 field per record, three million records: converting them takes seconds, and the
# import file (every field of the form on each line) grows to hundreds of megabytes.
{
  printf 'FORM W-2\r\nKEY 0631%s\r\n{BEGIN DATA}\r\n' "$(printf '0%.0s' $(seq 62))"
  awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "Maria %d\r\n", i }'
  printf '{END DATA}\r\n'
} >"$work/W2.txt"

wine "$cli" verify "$work/W2.txt" >/dev/null 2>&1 &
for _ in $(seq 100); do
  compgen -G "$work/~ql*.tmp" >/dev/null && break
  sleep 0.1
done
compgen -G "$work/~ql*.tmp" >/dev/null || fail "no pending file appeared while converting"
pkill -9 -f "ql2019dm-cli.exe verify" || true
wait || true
for _ in $(seq 50); do
  compgen -G "$work/~ql*.tmp" >/dev/null || break
  sleep 0.1
done
leftovers=$(cd "$work" && ls -A | grep -v '^W2.txt$' || true)
[ -z "$leftovers" ] || fail "left behind after the kill: $leftovers"
echo "A killed run leaves nothing but the extract."
