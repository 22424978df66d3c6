#!/usr/bin/env bash
# A real drag and drop into the Windows program under Wine: the host's drag
# source offers two files over X, the pointer carries them onto the main
# window, and Wine turns the drop into WM_DROPFILES; both files are converted
# and logged in the order given, under the names Wine gives them (Z:\...).
#   drag_check_wine.sh WINE_RUN PREFIX VORMFLIP.EXE PROBE.EXE DRAG_SOURCE FORMS_SOURCE FORMS_BUILT
set -euo pipefail
wine_run=("$1" "$2")
program=$3 probe_exe=$4 drag_source=$5 forms_source=$6 forms_built=$7
source "$(dirname "$0")/wine_session.sh"
if [ ! -x "$drag_source" ] || ! command -v xdotool >/dev/null 2>&1; then
  echo "skipped: no drag source at $drag_source (a Linux build, VORMFLIP_LINUX_BUILD_DIR) or no xdotool" >&2
  exit 77
fi

(cd "$work" && exec "${wine_run[@]}" "$program" 2>"$work/program.log") &
program_pid=$!
pids+=("$program_pid")
main=$(window_named Vormflip)

cp "$forms_built/mainform.dfm" "$work/Main.dfm"
cp "$forms_source/ureport.txt" "$work/Report form.txt"
QT_QPA_PLATFORM=xcb "$drag_source" "$work/Main.dfm" "$work/Report form.txt" >"$work/source.log" &
pids+=($!)
for _ in $(seq 200); do
  [ -n "$(xdotool search --onlyvisible --name '^Drag source$' 2>/dev/null)" ] && break
  sleep 0.05
done

# Press on the source (at 300, 600), carry the pointer in steps into the main
# window's client area, let go.
IFS=, read -r x y <<<"$(probe client-origin "$main")"
x=$((x + 80)) y=$((y + 50))
xdotool mousemove --sync 400 650
xdotool mousedown 1
sleep 0.3
for step in $(seq 1 20); do
  xdotool mousemove --sync $((400 + (x - 400) * step / 20)) $((650 + (y - 650) * step / 20))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1

for _ in $(seq 400); do
  [ -s "$work/source.log" ] && break
  sleep 0.05
done
grep -q "^drop action 1$" "$work/source.log" || fail "drop not taken: $(cat "$work/source.log")"
log=$(window_named Resultaten)
a=$(WINEPREFIX=$2 WINEDEBUG=-all winepath -w "$work/Main.dfm")
b=$(WINEPREFIX=$2 WINEDEBUG=-all winepath -w "$work/Report form.txt")
expected="$a: conversie geslaagd.
$b: conversie geslaagd.
"
expect_log "$log" "$expected" "log text"
cmp -s "$work/Main.dfm.txt" "$forms_source/mainform.txt" || fail "Main.dfm.txt"
cmp -s "$work/Report form.txt.dfm" "$forms_built/ureport.dfm" || fail "Report form.txt.dfm"

probe close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status"
echo "drag check under Wine passed"
