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

work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-wine-XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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

# Waits for a process of ours (a child of this shell) to end and puts its exit
# status in $status.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "process $pid did not end"
  status=0
  wait "$pid" || status=$?
}
