#!/usr/bin/env bash
# Real drags and drops between two processes on a virtual X server with a
# window manager: our drag source offers files, the pointer carries them onto
# the vormflip main window, and they are converted and logged in the order
# given. A drop made while a file is still being converted is taken at once
# and converted after it. The log window belongs to the main window for the
# window manager (one task-bar entry), and Enter presses its focused button.
# Closing the main window during a conversion ends the program at once.
# Another program's window active lies between the main window and the log;
# an error box at start-up lies above the log window.
#   drag_check.sh VORMFLIP DESKTOP_PROBE DRAG_SOURCE FORMS_SOURCE FORMS_BUILT
set -euo pipefail
program=$1 probe=$2 drag_source=$3 forms_source=$4 forms_built=$5
source "$(dirname "$0")/xvfb_session.sh"
start_window_manager

"$program" 2>"$work/program.log" &
program_pid=$!
pids+=("$program_pid")
main=$(window_named Vormflip)

# Drags the files from a drag source onto the main window and waits until
# the drag source hears that the drop was taken. The drop takes only once the
# target has answered the pointer's last move; on a loaded machine that
# answer can come after the button is let go, and the drag then ends without
# a drop on the source's side: such a drag is made once more. The source
# lives on until the end, moved out of the way: the target fetches the files
# from it after the drag has ended on the source's side.
drag_onto_main() {
  local attempt log source window
  for attempt in 1 2 3; do
    log="$work/source-$RANDOM.log"
    "$drag_source" "$@" >"$log" &
    pids+=($!)
    window=$(window_named "Drag source")
    sleep 0.5  # the window manager places and frames it
    # Press on the source, carry the pointer in steps onto the main window,
    # stay there a moment, let go.
    xdotool mousemove --sync 400 660
    xdotool mousedown 1
    sleep 0.3
    for step in $(seq 1 20); do
      xdotool mousemove --sync $((400 - step * 15)) $((660 - step * 29))
      sleep 0.05
    done
    for nudge in 1 0 1 0; do
      xdotool mousemove --sync $((100 + nudge)) 80
      sleep 0.2
    done
    xdotool mouseup 1
    for _ in $(seq 400); do
      [ -s "$log" ] && break
      sleep 0.05
    done
    xdotool set_window --name "Drag source done" "$window"
    xdotool windowmove "$window" 700 $((attempt * 30 + RANDOM % 200))
    grep -q "^drop action 1$" "$log" && return 0
    echo "drag $attempt not taken: $(cat "$log")" >&2
  done
  fail "drop not taken"
}

# The place of a window in the window manager's stacking order, counted from
# the bottom; -1 when it is not there.
stack_place() {
  local place=0 id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    [ "$((id))" = "$(($1))" ] && { echo "$place"; return 0; }
    place=$((place + 1))
  done
  echo -1
}

# Waits until each window lies above the next one named after it, bottom
# last: stacked_above A B C means A above B above C.
stacked_above() {
  local ok id lower
  for _ in $(seq 100); do
    ok=1
    lower=
    for id in "$@"; do
      if [ -n "$lower" ] && (($(stack_place "$lower") <= $(stack_place "$id"))); then ok=0; fi
      lower=$id
    done
    ((ok)) && return 0
    sleep 0.05
  done
  local names=() id2
  for id2 in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    names+=("$(xdotool getwindowname "$id2")")
  done
  fail "not stacked as expected; from the bottom up: ${names[*]}"
}

# Checks that the log holds exactly the expected text. Reading it selects all
# of it for a moment, and a line that came in then would replace it: so it is
# read only while no conversion is under way.
expect_log() {
  local text
  text=$(log_text; echo x)
  [ "${text%x}" = "$1" ] || fail "log text: ${text%x}"
}

# Waits until a file exists.
wait_for_file() {
  for _ in $(seq 600); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  fail "no $1"
}

cp "$forms_built/mainform.dfm" "$work/Main.dfm"
cp "$forms_source/ureport.txt" "$work/Report form.txt"
drag_onto_main "$work/Main.dfm" "$work/Report form.txt"
window_named Resultaten >/dev/null
wait_for_file "$work/Report form.txt.dfm"
expected="$work/Main.dfm: conversie geslaagd.
$work/Report form.txt: conversie geslaagd.
"
expect_log "$expected"
cmp -s "$work/Main.dfm.txt" "$forms_source/mainform.txt" || fail "Main.dfm.txt"
cmp -s "$work/Report form.txt.dfm" "$forms_built/ureport.dfm" || fail "Report form.txt.dfm"

# The log window belongs to the main window: transient for it and out of the
# task bar; the main window is the application's one entry there.
log=$(window_named Resultaten)
xprop -id "$log" WM_TRANSIENT_FOR | grep -qi "window id # $(printf '0x%x' "$main")$" ||
  fail "log window not transient for the main window: $(xprop -id "$log" WM_TRANSIENT_FOR)"
xprop -id "$log" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "log window in the task bar: $(xprop -id "$log" _NET_WM_STATE)"
if xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; then
  fail "main window out of the task bar"
fi

# Another program's window active: the log window lies below it, the main
# window above it, and the log is still out of the task bar. Back in the
# application, the log lies above that window again.
"$drag_source" "$work/Main.dfm" >"$work/other.log" 2>&1 &
other_pid=$!
pids+=("$other_pid")
other=$(window_named "Drag source")
xdotool set_window --name "Other program" "$other"
xdotool windowmove "$other" 150 150
xdotool windowactivate --sync "$other"
stacked_above "$main" "$other" "$log"
xprop -id "$log" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "log window in the task bar while another program is active"
xdotool windowactivate --sync "$log"
stacked_above "$log" "$other"
xprop -id "$log" WM_TRANSIENT_FOR | grep -qi "window id # $(printf '0x%x' "$main")$" ||
  fail "log window not transient for the main window again"
kill "$other_pid" 2>/dev/null || true

# A drop while a file is still being converted: Slow.txt is a named pipe, so
# its conversion goes on until the form is written into it below. The second
# drop is taken meanwhile and converted after the first one's files.
mkfifo "$work/Slow.txt"
cp "$forms_built/mainform.dfm" "$work/A.dfm"
cp "$forms_built/ureport.dfm" "$work/B.dfm"
drag_onto_main "$work/Slow.txt" "$work/A.dfm"
drag_onto_main "$work/B.dfm"
expect_log "$expected"
cat "$forms_source/mainform.txt" >"$work/Slow.txt"
wait_for_file "$work/B.dfm.txt"
sleep 0.3  # its line goes in right after the file is in place
expected+="$work/Slow.txt: conversie geslaagd.
$work/A.dfm: conversie geslaagd.
$work/B.dfm: conversie geslaagd.
"
expect_log "$expected"
cmp -s "$work/Slow.txt.dfm" "$forms_built/mainform.dfm" || fail "Slow.txt.dfm"

# Enter presses the focused button: "Resultaten sluiten", the active control.
log=$(window_named Resultaten)
xdotool windowactivate --sync "$log"
xdotool key --clearmodifiers Tab Tab Return
for _ in $(seq 100); do
  [ -z "$(visible_window Resultaten)" ] && break
  sleep 0.05
done
[ -z "$(visible_window Resultaten)" ] || fail "Enter did not close the log window"

# Closing the main window while a dropped file is being converted ends the
# program within a second: Endless.txt is a named pipe that nobody feeds, and
# its conversion is given up without an output.
mkfifo "$work/Endless.txt"
drag_onto_main "$work/Endless.txt"
sleep 0.5  # its conversion starts from the event loop once the drop is answered
"$probe" close "$main"
for _ in $(seq 20); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$program_pid" 2>/dev/null && fail "the program lives on after its main window closed"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status"
[ ! -e "$work/Endless.txt.dfm" ] || fail "the conversion given up left Endless.txt.dfm"

# An error box at start-up, after the log window came up with the line of the
# first file: the box lies above every window of the application.
printf 'object Form1: TForm1\r\n  Left = )\r\nend\r\n' >"$work/Bad.txt"
(cd "$work" && exec "$program" A.dfm Bad.txt 2>"$work/program.log") &
program_pid=$!
pids+=("$program_pid")
box=$(window_named vormflip)
log=$(window_named Resultaten)
stacked_above "$box" "$log"
sleep 0.5  # and stays there once the window manager is done with both
stacked_above "$box" "$log"
xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Return
main=$(window_named Vormflip)
for _ in $(seq 100); do
  xprop -id "$log" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && break
  sleep 0.05
done
xprop -id "$log" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
  fail "the log window did not take its place back after the error box"
"$probe" close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status after the error box"
echo "drag check passed"
