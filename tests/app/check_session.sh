# Shared part of the check scripts of the real program: a work folder and the
# processes started for the check (their pids in `pids`), both gone when the
# script ends, and a wait for a process to end. Sourced, not run, with
#   session_name (a word in the work folder's name)

work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-${session_name}-XXXXXX")
pids=()
cleanup() {
  # The last started first: the programs before the X server they show on.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits for a process of ours (a child of this shell) to end and puts its exit
# status in $status; fails (the sourcing script's `fail`) when it does not end.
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
