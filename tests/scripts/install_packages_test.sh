#!/usr/bin/env bash
# scripts/install-packages while another package manager holds one of apt's
# or dpkg's locks: it says once what it waits for, goes on when the lock is
# let go, and gives up after its limit. apt runs with a private
# configuration (its state, lists and caches in a scratch folder, no
# sources, one package that is installed there alone), so the machine's
# own locks and packages are never touched.
#   install_packages_test.sh SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/{state,lists/partial,archives/partial,etc/sources.list.d,etc/apt.conf.d,etc/preferences.d,bin}
cat >"$work/state/status" <<'STATUS'
Package: tunedeck-lock-probe
Status: install ok installed
Priority: optional
Section: misc
Maintainer: Tunedeck tests <tests@localhost>
Architecture: all
Version: 1.0
Description: a package that only the test's apt knows
 It is "installed" in the test's own state, so apt has nothing to do.
STATUS
: >"$work/etc/sources.list"
touch "$work/state/lock-frontend" "$work/state/lock" "$work/lists/lock" "$work/archives/lock"
cat >"$work/apt.conf" <<CONF
Dir::State::status "$work/state/status";
Dir::State::Lists "$work/lists/";
Dir::Cache "$work/";
Dir::Cache::Archives "$work/archives/";
Dir::Etc::SourceList "$work/etc/sources.list";
Dir::Etc::SourceParts "$work/etc/sources.list.d/";
Dir::Etc::Parts "$work/etc/apt.conf.d/";
Dir::Etc::PreferencesParts "$work/etc/preferences.d/";
CONF
export APT_CONFIG="$work/apt.conf"
# Not root: the script asks sudo, which here runs the command as it is.
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
export PATH="$work/bin:$PATH"

failures=0
fail() {
  echo "FAIL: $case: $*" >&2
  echo "--- it said:" >&2
  cat "$work/out" >&2
  failures=$((failures + 1))
}

# Holds LOCK as apt and dpkg take it (a POSIX record lock) until killed.
hold() {
  rm -f "$work/held"
  python3 -c '
import fcntl, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(3600)' "$1" "$work/held" &
  holder=$!
  until_true 30 test -e "$work/held" || { echo "the lock holder did not take $1" >&2; exit 1; }
}

let_go() {
  kill "$holder"
  wait "$holder" 2>/dev/null || true
  holder=""
}

# Polls a command every tenth of a second until it succeeds or SECONDS pass.
until_true() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

running() { kill -0 "$1" 2>/dev/null; }
said() { grep -c "$1" "$work/out" || true; }

for lock in state/lock-frontend state/lock lists/lock archives/lock; do
  case="another program holds $lock"
  hold "$work/$lock"
  "$script" tunedeck-lock-probe >"$work/out" 2>&1 &
  installer=$!
  if ! until_true 60 grep -q "^Waiting for python3 (process $holder) .*$work/$lock" "$work/out"; then
    fail "it did not say that it waits for the holder of the lock"
  fi
  running "$installer" || fail "it did not wait for the lock"
  let_go
  until_true 60 bash -c "! kill -0 $installer 2>/dev/null" || fail "it did not go on once the lock was let go"
  code=0
  wait "$installer" || code=$?
  [ "$code" -eq 0 ] || fail "it ended with code $code"
  [ "$(said '^Waiting for')" -eq 1 ] || fail "it said $(said '^Waiting for') times, not once, what it waits for"
  [ "$(said 'tunedeck-lock-probe is already the newest version')" -eq 1 ] || fail "apt did not install"
done

case="the lock is held beyond the limit"
hold "$work/state/lock-frontend"
code=0
TD_APT_LOCK_WAIT=1 "$script" tunedeck-lock-probe >"$work/out" 2>&1 || code=$?
let_go
[ "$code" -eq 1 ] || fail "it ended with code $code, not 1"
[ "$(said 'is still held after 1 seconds; nothing was installed')" -eq 1 ] || fail "it did not say why it gave up"
[ "$(said 'already the newest version')" -eq 0 ] || fail "it ran apt anyway"

case="nothing holds a lock"
code=0
"$script" tunedeck-lock-probe >"$work/out" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "it ended with code $code"
[ "$(said '^Waiting for')" -eq 0 ] || fail "it said it waits"

[ "$failures" -eq 0 ] && echo "install-packages: every case passed"
exit $((failures > 0))
