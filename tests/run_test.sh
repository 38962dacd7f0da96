#!/bin/sh
# Runs one test executable with a private, empty runtime directory, profile
# directory and scratch directory, so that tests never see each other's
# shared memory names, profiles or files.
set -e
mode=$1; dir=$2; shift 2
rm -rf "$dir"
mkdir -p "$dir/run" "$dir/config" "$dir/tmp"
chmod 700 "$dir/run"
export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config" TD_TEST_TMP="$dir/tmp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$dir/tmp"
# The leak checker cannot walk the thread-local storage of the toolkit's
# threads; without this it stops with an error of its own.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
if [ "$mode" = xvfb ]; then
  unset QT_QPA_PLATFORM
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
fi
unset DISPLAY
exec "$@"
