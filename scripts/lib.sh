# Shared steps of the scripts (sourced, not run): the Release build, a free loopback port, and the
# demo server started and waited for.

# fw_release_build DIR [CMAKE-OPTION ...] -- TARGET ...
# Configures DIR as a Release build without sanitizers or -Werror (warnings are CI's business) and
# builds the targets.
fw_release_build() {
  local dir=$1
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  [ "${1:-}" = "--" ] && shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFW_SANITIZE= -DFW_WERROR=OFF "${options[@]}" >/dev/null
  cmake --build "$dir" --target "$@"
}

# fw_free_port: prints a TCP port on 127.0.0.1 that nothing listens on at this moment.
fw_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# fw_wait_port PORT PID: waits up to 10 s until something accepts on 127.0.0.1:PORT; fails when
# the process PID ends first or the time runs out.
fw_wait_port() {
  local port=$1 pid=$2
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { echo "fernwright-server did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "fernwright-server does not listen on port $port" >&2
  return 1
}

# fw_start_server SERVER PORT DATA [OPTION ...]: starts the demo server program SERVER on
# 127.0.0.1:PORT with its data in DATA in the background, sets FW_SERVER_PID and waits for its port.
# Standard error goes where the caller's goes unless FW_SERVER_LOG names a file.
fw_start_server() {
  local server=$1 port=$2 data=$3
  shift 3
  if [ -n "${FW_SERVER_LOG:-}" ]; then
    "$server" --listen "127.0.0.1:$port" --data "$data" "$@" 2>"$FW_SERVER_LOG" &
  else
    "$server" --listen "127.0.0.1:$port" --data "$data" "$@" &
  fi
  FW_SERVER_PID=$!
  fw_wait_port "$port" "$FW_SERVER_PID"
}
