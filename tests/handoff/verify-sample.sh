#!/usr/bin/env bash
# The console tool verifies the bundled sample extract in a folder named in Greek, as a
# user's script would: the import file must be byte for byte the expected one and the
# TextDirectory value must name the folder.
#   verify-sample.sh posix|windows CLI SAMPLE EXPECTED_IMPORT_FILE
# windows: CLI is the .exe, run through wine (WINEPREFIX from the environment); the value
# is read back from the registry with wine's reg. posix: from the store's INI file.
set -euo pipefail
system=$1 cli=$2 sample=$3 expected=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Φάκελος δοκιμής"
mkdir -p "$folder"
cp "$sample" "$folder/W2_EXTRACT.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

run_tool() {
  if [ "$system" = windows ]; then
    LC_ALL=C.UTF-8 wine "$cli" verify "$(winepath -w "$folder/W2_EXTRACT.txt" 2>/dev/null)"
  else
    LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$work/config" "$cli" verify "$folder/W2_EXTRACT.txt"
  fi
}

# The value as stored: wine's reg writes a .reg file in UTF-16, with backslashes doubled.
stored_value() {
  if [ "$system" = windows ]; then
    local key='HKCU\QUILLORY\Import\QL2019'
    wine reg query "$key" /v TextDirectory >"$work/query.txt" 2>&1 ||
      fail "reg query found no TextDirectory under $key: $(cat "$work/query.txt")"
    grep -q 'REG_SZ' "$work/query.txt" || fail "TextDirectory is not a string: $(cat "$work/query.txt")"
    wine reg export "$key" "$(winepath -w "$work/value.reg" 2>/dev/null)" /y >/dev/null 2>&1
    iconv -f UTF-16 -t UTF-8 "$work/value.reg" | tr -d '\r' |
      sed -n 's/^"TextDirectory"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'
  else
    sed -n 's/^TextDirectory=//p' "$work/config/QUILLORY/Import.ini"
  fi
}

expected_folder() {
  if [ "$system" = windows ]; then
    printf '%s\\' "$(winepath -w "$folder" 2>/dev/null)"
  else
    printf '%s/' "$folder"
  fi
}

output=$(run_tool) || fail "verify exited with $?: $output"
grep -q '^FILE:  2019DM_W2_EXTRACT.txt' <<<"$output" || fail "no FILE line in: $output"
cmp "$folder/2019DM_W2_EXTRACT.txt" "$expected" ||
  fail "the import file differs from $expected"
value=$(stored_value)
[ "$value" = "$(expected_folder)" ] ||
  fail "TextDirectory is '$value', expected '$(expected_folder)'"
grep -qF "FOLDER:  $(expected_folder)" <<<"$output" || fail "FOLDER line does not name the folder: $output"
echo "verified; import file identical; TextDirectory=$value"
