# Starting and stopping the simulated drive (m7q-sim) for one Windows program, sourced by
# with_drive.sh and with_ringlink.sh.

# start_simulator SIM [OPTION...]: starts the simulator in the background and waits for the first
# line of its output, which says where it serves the drive. Sets simulator_pid and
# simulator_line; the simulator's messages go to simulator_log. Fails (status 1, with the
# simulator's messages on stderr) if it ends or says nothing within ten seconds.
start_simulator() {
  simulator_dir=$(mktemp -d "${TMPDIR:-/tmp}/wine-drive.XXXXXX")
  simulator_log=$simulator_dir/stderr
  mkfifo "$simulator_dir/stdout"
  "$@" >"$simulator_dir/stdout" 2>"$simulator_log" &
  simulator_pid=$!
  simulator_line=
  # The pipe stays open on our side after the first line, so that the simulator never writes
  # into a pipe nobody reads.
  exec {simulator_fd}<"$simulator_dir/stdout"
  if ! IFS= read -r -t 10 -u "$simulator_fd" simulator_line || [ -z "$simulator_line" ]; then
    echo "the simulated drive did not start: $*" >&2
    cat "$simulator_log" >&2
    stop_simulator
    return 1
  fi
}

# stop_simulator: stops the simulator started by start_simulator and removes its files.
stop_simulator() {
  if [ -n "${simulator_pid:-}" ]; then
    kill -TERM "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
    simulator_pid=
  fi
  if [ -n "${simulator_fd:-}" ]; then
    exec {simulator_fd}<&-
    simulator_fd=
  fi
  [ -n "${simulator_dir:-}" ] && rm -rf "$simulator_dir"
  simulator_dir=
}

# split_command NAME ARG...: the words before "--" go to the array simulator_command, those after
# it to program_command; fails when there is no "--" or nothing after it.
split_command() {
  local usage=$1
  shift
  simulator_command=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    simulator_command+=("$1")
    shift
  done
  if [ $# -lt 2 ] || [ ${#simulator_command[@]} -eq 0 ]; then
    echo "usage: $usage" >&2
    return 2
  fi
  shift
  program_command=("$@")
}

# run_beside_simulator NAME PREFIX PROGRAM [ARG...]: runs the program under Wine (run.sh) and
# returns its status; when that is not 0, what the simulator said follows, under NAME.
run_beside_simulator() {
  local name=$1 status=0
  shift
  "$(dirname "${BASH_SOURCE[0]}")/run.sh" "$@" || status=$?
  if [ "$status" -ne 0 ] && [ -s "$simulator_log" ]; then
    echo "$name: the program exited with $status; the simulator said:" >&2
    cat "$simulator_log" >&2
  fi
  return "$status"
}
