# Shared part of the checks of the Windows program under Wine: a work folder,
# the program and the probe run through the build's Wine, and helpers. The
# X display is the one the checks are run on (scripts/test-windows starts a
# virtual one); without one they skip (77). Sourced, not run, after setting
#   wine_run (the command that runs a Windows program: cmake/wine-run PREFIX)
#   probe_exe (win32_probe.exe)
if [ -z "${DISPLAY:-}" ]; then
  echo "skipped: no X display (scripts/test-windows runs this on a virtual one)" >&2
  exit 77
fi

session_name=wine
source "$(dirname "${BASH_SOURCE[0]}")/../check_session.sh"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

probe() {
  "${wine_run[@]}" "$probe_exe" "$@"
}

# The handle of the visible window with this title, once it is there.
window_named() {
  probe window "$1" || fail "no window named '$1'"
}

# Waits until the log window HWND shows exactly EXPECTED (each line ended by
# a line feed), for about 5 s and the probe's time: the window may show
# before the files' lines are in it, and they come one by one as the files
# are converted. Fails with what it showed last.
expect_log() {  # HWND EXPECTED WHAT
  local text
  for _ in $(seq 50); do
    text=$(probe log "$1"; echo x)
    [ "${text%x}" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$3: ${text%x}"
}
