#!/usr/bin/env bash
# The Windows program under Wine on an X display, started with two files and,
# between them, a name that is no file: both windows come up at their places
# and client sizes, in the topmost band, the log holds a line for each
# argument, both windows are photographed, and closing the main window ends
# the program with status 0 while the log is still open. Then started with a
# bad text form before a good file: the error box comes up before the main
# window shows, with the message; once it is dismissed the main window shows,
# the good file was never touched, and the bad one left no output. Last, started minimised (not
# activated): nothing is converted until the main window is first restored.
#   desktop_check_wine.sh WINE_RUN PREFIX VORMFLIP.EXE PROBE.EXE FORMS_SOURCE FORMS_BUILT SCREENSHOT_DIR
set -euo pipefail
wine_run=("$1" "$2")
program=$3 probe_exe=$4 forms_source=$5 forms_built=$6 shots=$7
source "$(dirname "$0")/wine_session.sh"
mkdir -p "$shots"

cp "$forms_built/ureport.dfm" "$work/Report Form.dfm"
cp "$forms_source/mainform.txt" "$work/Main.txt"
(cd "$work" && exec "${wine_run[@]}" "$program" "Report Form.dfm" -style Main.txt \
  2>"$work/program.log") &
program_pid=$!
pids+=("$program_pid")

main=$(window_named Vormflip)
log=$(window_named Resultaten)
[ "$(probe geometry "$main")" = "15,15 179x110" ] || fail "main window at $(probe geometry "$main")"
[ "$(probe geometry "$log")" = "272,108 716x433" ] || fail "log window at $(probe geometry "$log")"
[ "$(probe topmost "$main")" = 1 ] || fail "main window not in the topmost band"

expected="Report Form.dfm: conversie geslaagd.
-style: conversie niet geslaagd (Bestand niet gevonden).
Main.txt: conversie geslaagd.
"
expect_log "$log" "$expected" "log text"
cmp -s "$work/Report Form.dfm.txt" "$forms_source/ureport.txt" || fail "Report Form.dfm.txt"
cmp -s "$work/Main.txt.dfm" "$forms_built/mainform.dfm" || fail "Main.txt.dfm"

probe grab "$shots/wine-desktop.png" || fail "screen grab"
probe grab "$shots/wine-main-window.png" "$main" || fail "main window grab"
probe grab "$shots/wine-log-window.png" "$log" || fail "log window grab"

probe close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status"

printf 'object Form1: TForm1\r\n  Left = )\r\nend\r\n' >"$work/Bad.txt"
rm "$work/Report Form.dfm.txt"
(cd "$work" && exec "${wine_run[@]}" "$program" Bad.txt "Report Form.dfm" 2>"$work/program.log") &
program_pid=$!
pids+=("$program_pid")
box=$(probe box vormflip) || fail "no error box"
[ -z "$(probe visible Vormflip)" ] || fail "the main window shows while the error box is open"
[ "$(probe text "$box")" = "Invalid property value on line 2." ] ||
  fail "box text: $(probe text "$box")"
probe grab "$shots/wine-error-box.png" "$box" || fail "error box grab"
probe press "$box"
main=$(window_named Vormflip)
[ ! -e "$work/Report Form.dfm.txt" ] || fail "the file after the error was converted"
[ ! -e "$work/Bad.txt.dfm" ] || fail "the failed conversion left Bad.txt.dfm"
[ -z "$(probe visible Resultaten)" ] || fail "a log line"
probe close "$main"
wait_for_exit "$program_pid"
[ "$status" = 0 ] || fail "exit status $status after the error box"

rm "$work/Main.txt.dfm"
probe start-minimised "$program" "$work/Main.txt" || fail "cannot start the program minimised"
main=$(window_named Vormflip)
sleep 1
[ ! -e "$work/Main.txt.dfm" ] || fail "converted before the first restore"
[ -z "$(probe visible Resultaten)" ] || fail "the log window shows before the first restore"
probe restore "$main"
log=$(window_named Resultaten)
expect_log "$log" "$work/Main.txt: conversie geslaagd.
" "log after the restore"
probe close "$main"
for _ in $(seq 200); do
  [ -z "$(probe visible Resultaten)" ] && break
  sleep 0.05
done
[ -z "$(probe visible Resultaten)" ] || fail "the program did not end after a minimised start"
echo "desktop check under Wine passed; screenshots in $shots"
