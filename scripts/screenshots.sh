#!/usr/bin/env bash
# Takes the README's pictures from the built program on a virtual X server with a window
# manager: the main window with W-2 chosen and fields ticked, the template viewer, the
# import instructions after a command-line verification of the sample extract, and the
# report of a check of the sample with a few faults put in.
#   scripts/screenshots.sh [PROGRAM]  writes docs/main-window.png, docs/template-viewer.png,
#                                     docs/import-instructions.png, docs/report-window.png,
#                                     docs/report-grouped.png, docs/report-printed.png,
#                                     docs/column-mapping.png
# PROGRAM is the release build's QL2019DM unless named.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${QL_SCREENSHOT_SESSION:-}" ]; then
  bash scripts/install-deps.sh
  bash scripts/install-package-deps.sh --screenshots
  if [ -z "${1:-}" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target QL2019DM
  fi
  export QL_SCREENSHOT_SESSION=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

program=$(realpath "${1:-build/release/bin/QL2019DM}")
work=$(mktemp -d)
trap 'rm -rf "$work"; kill $(jobs -p) 2>/dev/null || true' EXIT
export XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8

openbox --startup "touch $work/ready" >/dev/null 2>&1 &
for _ in $(seq 200); do [ -e "$work/ready" ] && break; sleep 0.05; done

# window_named PATTERN: the id of the visible window whose whole title matches, once shown.
# A search can fail while windows come and go (X_QueryTree on a window just destroyed):
# it is tried again.
window_named() {
  local id
  for _ in $(seq 20); do
    if id=$(xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}
# shoot WINDOW FILE: the window with its frame, once painted.
shoot() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  sleep 0.5
  import -frame -window "$1" "$2"
  echo "wrote $2"
}

"$program" &
pid=$!
main=$(window_named 'Quillory Data Merge Module \[ 2019 \]')
xdotool windowactivate --sync "$main"
sleep 0.5
xdotool type --delay 80 "W-2"
sleep 0.3
xdotool key Tab Tab                      # Display Template is off: to Verify, then the list
for _ in 1 2 3; do xdotool key Down; done
for step in space Down space Down Down space Down space; do xdotool key "$step"; done
shoot "$main" docs/main-window.png

xdotool key alt+d
viewer=$(window_named "Data Extract Template")
shoot "$viewer" docs/template-viewer.png
xdotool key alt+c
sleep 0.3
xdotool windowactivate --sync "$main" key alt+F4
wait "$pid"

# A fixed folder, so that the picture does not change from one run to the next.
payroll=/tmp/ql2019dm-screenshots/payroll
rm -rf /tmp/ql2019dm-screenshots
mkdir -p "$payroll"
cp examples/W2_EXTRACT.txt "$payroll/W2_EXTRACT.txt"
"$program" "$payroll/W2_EXTRACT.txt" &
pid=$!
box=$(window_named "Data Extract Import Instructions")
shoot "$box" docs/import-instructions.png
xdotool windowactivate --sync "$box" key Return
wait "$pid"

# The sample with a rejected amount, a sign that is dropped, an amount passed on as
# written and an SSN given twice.
sed -e 's/^\$3,205\.75/(3,205.75)/' -e 's/^\$1,450\.00/-1,450.00/' \
    -e 's/^\$758\.93/7.5893e2/' -e 's/^900654321/900-12-3456/' \
    examples/W2_EXTRACT.txt > "$payroll/W2_CHECK.txt"
"$program" &
pid=$!
main=$(window_named 'Quillory Data Merge Module \[ 2019 \]')
xdotool windowactivate --sync "$main" key alt+c
sleep 1
xdotool type --delay 20 "$payroll/W2_CHECK.txt"
xdotool key Return
report=$(window_named "Extract Report")
sleep 1
shoot "$report" docs/report-window.png
# The first group chosen: the table lists its problems only.
xdotool windowactivate --sync "$report" key alt+r Down
sleep 0.3
shoot "$report" docs/report-grouped.png
xdotool key alt+r Home
# Printed to a PDF file, which the print dialog proposes beside the extract; its first page.
xdotool key alt+p
printer=$(window_named "Print")
sleep 0.5
xdotool windowactivate --sync "$printer" key Return
for _ in $(seq 100); do [ -s "$payroll/W2_CHECK REPORT.pdf" ] && break; sleep 0.1; done
sleep 0.5
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$payroll/W2_CHECK REPORT.pdf" docs/report-printed
echo "wrote docs/report-printed.png"
xdotool windowactivate --sync "$report" key alt+c
sleep 0.3

# A spreadsheet in the Column Mapping window: its headers matched to the W-2's fields.
cat > "$payroll/payroll.csv" <<'CSV'
Employee ID,First name,Last name,SSN,Gross wages,Federal withheld,Dept
1001,Maria,Lopez,123-45-6789,52000.00,6240.00,Sales
1002,John,Baker,234-56-7890,"48,500.00",5820.00,Support
1003,Aiko,Tanaka,345-67-8901,61250.75,7350.09,Sales
CSV
xdotool windowactivate --sync "$main" key alt+s
sleep 1
xdotool type --delay 20 "$payroll/payroll.csv"
xdotool key Return
mapping=$(window_named "Column Mapping")
sleep 1
shoot "$mapping" docs/column-mapping.png
xdotool windowactivate --sync "$mapping" key Escape
sleep 0.3
xdotool windowactivate --sync "$main" key alt+F4
wait "$pid"
rm -rf /tmp/ql2019dm-screenshots
