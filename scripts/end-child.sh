# Sourced (also under set -e) by the scripts that start an X server or a window manager of
# their own. end_child PID: ends a child process of this shell and waits for it. An X server can
# miss a termination request that comes just as it goes to sleep, and then waits for ever: a
# guard asks again every fifth of a second, and kills it after three seconds.
end_child() {
    local pid=$1
    ( for _ in $(seq 1 15); do
          sleep 0.2
          kill "$pid" 2>/dev/null || exit 0
      done
      kill -KILL "$pid" 2>/dev/null ) &
    local guard=$!
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$guard" 2>/dev/null || true
    wait "$guard" 2>/dev/null || true
}
