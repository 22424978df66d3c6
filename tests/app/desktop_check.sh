#!/usr/bin/env bash
# The real program on a virtual X server, started with two files and, between
# them, "-style", which the toolkit would take for one of its own options if
# it saw the arguments: both windows come up with their titles and sizes, the
# log holds a line for each argument, both windows are photographed, and
# closing the main window ends the program with status 0 while the log is
# still open. Then started with a bad text form before a good file: the error
# box comes up before the main window is drawn, with the message; once it is
# dismissed the main window shows, and the good file was never touched.
#   desktop_check.sh VORMFLIP DESKTOP_PROBE FORMS_SOURCE FORMS_BUILT SCREENSHOT_DIR
set -euo pipefail
program=$1 probe=$2 forms_source=$3 forms_built=$4 shots=$5
source "$(dirname "$0")/xvfb_session.sh"
mkdir -p "$shots"

cp "$forms_built/ureport.dfm" "$work/Report Form.dfm"
cp "$forms_source/mainform.txt" "$work/Main.txt"
(cd "$work" && exec "$program" -- "Report Form.dfm" -style Main.txt 2>"$work/program.log") &
program_pid=$!
pids+=("$program_pid")

main=$(window_named Vormflip)
log=$(window_named Resultaten)
[ "$(xdotool getwindowname "$main")" = Vormflip ] || fail "main window title"
[ "$(xdotool getwindowname "$log")" = Resultaten ] || fail "log window title"
[ "$(geometry_of "$main")" = "15,15 179x110" ] || fail "main window at $(geometry_of "$main")"
[ "$(geometry_of "$log")" = "272,108 716x433" ] || fail "log window at $(geometry_of "$log")"

expected="Report Form.dfm: conversie geslaagd.
-style: conversie niet geslaagd (Bestand niet gevonden).
Main.txt: conversie geslaagd.
"
text=$(log_text; echo x)
[ "${text%x}" = "$expected" ] || fail "log text: ${text%x}"
cmp -s "$work/Report Form.dfm.txt" "$forms_source/ureport.txt" || fail "Report Form.dfm.txt"
cmp -s "$work/Main.txt.dfm" "$forms_built/mainform.dfm" || fail "Main.txt.dfm"

# Click the caret to the end again, so that the pictures show no selection.
xdotool mousemove --window "$log" 600 350 click 1
sleep 0.3
"$probe" grab "$shots/desktop.png" || fail "screen grab"
"$probe" grab "$shots/main-window.png" "$main" || fail "main window grab"
"$probe" grab "$shots/log-window.png" "$log" || fail "log window grab"

window_named Resultaten >/dev/null  # the log is still open
"$probe" close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status"
[ ! -s "$work/program.log" ] || { cat "$work/program.log" >&2; }

printf 'object Form1: TForm1\r\n  Left = )\r\nend\r\n' >"$work/Bad.txt"
rm "$work/Report Form.dfm.txt"
(cd "$work" && exec "$program" Bad.txt "Report Form.dfm" 2>"$work/program.log") &
program_pid=$!
pids+=("$program_pid")
box=$(window_named vormflip)
[ -z "$(visible_window Vormflip)" ] ||
  fail "the main window is drawn while the error box is open"
"$probe" grab "$shots/error-box.png" "$box" || fail "error box grab"
# Its text is checked by the widget tests; here the box is dismissed as a
# person would, with the key of its OK button.
xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Return
main=$(window_named Vormflip)
[ ! -e "$work/Report Form.dfm.txt" ] || fail "the file after the error was converted"
[ ! -e "$work/Bad.txt.dfm" ] || fail "the failed conversion left Bad.txt.dfm"
[ -z "$(visible_window Resultaten)" ] || fail "a log line"
"$probe" close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status after the error box"
echo "desktop check passed; screenshots in $shots"
