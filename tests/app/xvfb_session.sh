# Shared part of the checks under a virtual X server: starts one on a free
# display (of the size XVFB_SCREEN, 1024x768x24 unless set), and helpers to
# wait for windows and read them. Sourced, not run. Exits 77 (skipped) when
# the X tools are missing.

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/setup installs it)" >&2
    exit 77
  fi
done

session_name=xvfb
source "$(dirname "${BASH_SOURCE[0]}")/check_session.sh"

# The server picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XAUTHORITY

# Starts openbox, a window manager that follows the freedesktop window-manager
# hints (transient-for, skip-taskbar, above), and waits until it manages the
# screen.
# Exits 77 (skipped) when it is not installed.
start_window_manager() {
  local tool
  for tool in openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed" >&2; exit 77; }
  done
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "the window manager did not start"
}

fail() {
  echo "FAILED: $*" >&2
  echo "files: $(cd "$work" && ls -A | tr '\n' ' ')" >&2
  local said
  for said in "$work"/*.log; do
    [ -s "$said" ] && { echo "${said##*/}:" >&2; cat "$said" >&2; }
  done
  exit 1
}

# The id of a visible window with exactly this title, or nothing. (The
# search of xdotool ignores the case of letters; the error box's caption
# differs from the main window's only in that.)
visible_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 0
}

# The id of the visible window with exactly this title, once it is there.
window_named() {
  local id
  for _ in $(seq 600); do
    id=$(visible_window "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no window named '$1'"
}

# "X,Y WxH" of a window: its position on the screen and its size.
geometry_of() {
  xdotool getwindowgeometry "$1" |
    sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p; s/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p' |
    paste -sd' '
}

# The text of the log window: its editor is clicked, all of it selected and
# copied, and the clipboard read, as a person would. The caret is then put at
# the end, so that later lines go there rather than over the selection.
log_text() {
  local log
  log=$(window_named Resultaten)
  xdotool windowfocus --sync "$log"
  xdotool mousemove --window "$log" 300 150 click 1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  "$probe" clipboard
  xdotool key --clearmodifiers ctrl+End
}
