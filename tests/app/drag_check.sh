#!/usr/bin/env bash
# A real drag and drop between two processes on a virtual X server: our drag
# source offers two files, the pointer carries them onto the vormflip main
# window, and both are converted and logged in the order given.
#   drag_check.sh VORMFLIP DESKTOP_PROBE DRAG_SOURCE FORMS_SOURCE FORMS_BUILT
set -euo pipefail
program=$1 probe=$2 drag_source=$3 forms_source=$4 forms_built=$5
source "$(dirname "$0")/xvfb_session.sh"

"$program" 2>"$work/program.log" &
program_pid=$!
pids+=("$program_pid")
main=$(window_named Vormflip)

cp "$forms_built/mainform.dfm" "$work/Main.dfm"
cp "$forms_source/ureport.txt" "$work/Report form.txt"
"$drag_source" "$work/Main.dfm" "$work/Report form.txt" >"$work/source.log" &
pids+=($!)
window_named "Drag source" >/dev/null

# Press on the source, carry the pointer in steps onto the main window, let go.
xdotool mousemove --sync 400 650
xdotool mousedown 1
sleep 0.3
for step in $(seq 1 20); do
  xdotool mousemove --sync $((400 - step * 15)) $((650 - step * 29))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1

for _ in $(seq 400); do
  [ -s "$work/source.log" ] && break
  sleep 0.05
done
grep -q "^drop action 1$" "$work/source.log" || fail "drop not taken: $(cat "$work/source.log")"
window_named Resultaten >/dev/null
expected="$work/Main.dfm: conversie geslaagd.
$work/Report form.txt: conversie geslaagd.
"
text=$(log_text; echo x)
[ "${text%x}" = "$expected" ] || fail "log text: ${text%x}"
cmp -s "$work/Main.dfm.txt" "$forms_source/mainform.txt" || fail "Main.dfm.txt"
cmp -s "$work/Report form.txt.dfm" "$forms_built/ureport.dfm" || fail "Report form.txt.dfm"

"$probe" close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status"
echo "drag check passed"
