#!/bin/bash
# Runs one test executable with a private, empty runtime directory, profile
# directory and scratch directory, so that tests never see each other's
# shared memory names, profiles or files; with a session bus of its own; and
# for xvfb (wayland) tests with an X server (a Wayland compositor) of its
# own. Nothing it starts outlives it.
#   run_test.sh plain|xvfb|wayland DIR PROGRAM [ARG...]
set -euo pipefail
mode=$1; dir=$2; shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ -z "${TD_TEST_PRIVATE_BUS:-}" ]; then
  rm -rf "$dir"
  mkdir -p "$dir/run" "$dir/config" "$dir/tmp" "$dir/home"
  chmod 700 "$dir/run"
  # Nothing of the desktop this runs in: no bus, display or accessibility
  # bus of its own, whatever the machine has installed or running.
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY XAUTHORITY AT_SPI_BUS QT_QPA_PLATFORMTHEME
  export TD_TEST_PRIVATE_BUS=1
  exec dbus-run-session --config-file="$here/session-bus.conf" -- "${BASH_SOURCE[0]}" "$mode" "$dir" "$@"
fi
unset TD_TEST_PRIVATE_BUS

# A home of its own too: the Trash, the state and the caches of the tests
# are never the user's.
export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" TD_TEST_TMP="$dir/tmp" HOME="$dir/home"
unset XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_MUSIC_DIR
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The leak checker cannot walk the thread-local storage of the toolkit's
# threads; without this it stops with an error of its own.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
cd "$dir/tmp"
case $mode in
  plain) exec "$@" ;;
  wayland)
    # A headless Wayland compositor of its own, and no X display at all.
    unset QT_QPA_PLATFORM
    weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 >"$dir/weston.log" 2>&1 &
    weston=$!
    trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null || true' EXIT
    for _ in $(seq 600); do
      [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break
      kill -0 "$weston" 2>/dev/null || break
      sleep 0.05
    done
    if [ ! -S "$XDG_RUNTIME_DIR/wayland-test" ]; then
      echo "run_test.sh: the Wayland compositor did not start; it said:" >&2
      cat "$dir/weston.log" >&2
      exit 1
    fi
    export WAYLAND_DISPLAY=wayland-test
    status=0
    "$@" || status=$?
    exit "$status"
    ;;
esac

# The X server picks a free display itself and names it once it accepts
# connections, so that many of them can start at once. It does not reset
# when its last client leaves, so every client meets the same server.
unset QT_QPA_PLATFORM
auth="$dir/xauthority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$auth"
xauth -q -f "$auth" add :0 . "$cookie"
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$auth" -screen 0 1024x768x24 \
  3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
number=""
read -r -t 60 number <"$dir/displayfd" || true
if [ -z "$number" ]; then
  echo "run_test.sh: the X server did not start; it said:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$number" . "$cookie"
export DISPLAY=":$number" XAUTHORITY="$auth"
status=0
"$@" || status=$?
exit "$status"
