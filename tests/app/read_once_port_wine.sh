#!/bin/sh
# zpv4120.exe --read-once --port 7 under Wine sends its request on COM7 and
# on no other port. COM1 and COM7 are led to pseudo-terminals of the test's
# own, in the folder the Wine prefix maps its COM ports to (ZPV_WINE_PORTS,
# set by scripts/windows-check). Wine hands on what a program sends on a
# pseudo-terminal but never signals what arrives, so no reply is played:
# the read ends without one.
#   read_once_port_wine.sh RUNNER ZPV4120_EXE
set -u
runner=$1
exe=$2
ports=${ZPV_WINE_PORTS:-}
if [ -z "$ports" ] || [ ! -d "$ports" ]; then
  echo "SKIP: no folder of a Wine prefix's COM ports (ZPV_WINE_PORTS); scripts/windows-check makes one"
  exit 77
fi
command -v socat >/dev/null || { echo "FAIL: socat is not installed"; exit 1; }

dir=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -f "$ports/com1" "$ports/com7"
  rm -rf "$dir"
}
trap cleanup EXIT

# Each port a pseudo-terminal whose other end writes what it gets to a file.
for n in 1 7; do
  socat -u "pty,raw,echo=0,link=$ports/com$n" "OPEN:$dir/com$n.bin,creat,trunc" &
  pids="$pids $!"
done
for _ in $(seq 100); do
  [ -e "$ports/com1" ] && [ -e "$ports/com7" ] && break
  sleep 0.1
done
[ -e "$ports/com1" ] && [ -e "$ports/com7" ] || { echo "FAIL: socat made no pseudo-terminals"; exit 1; }

"$runner" "$exe" --read-once --port 7 >"$dir/out" 2>"$dir/err"
rc=$?
sleep 0.5 # what is in flight reaches the files
tr -d '\r' <"$dir/err" >"$dir/err.txt"

fail=0
sent7=$(od -An -tx1 "$dir/com7.bin" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
sent1=$(od -An -tx1 "$dir/com1.bin" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
if [ "$sent7" != "01 03 00 00 00 0d 84 0f" ]; then
  echo "FAIL: COM7 got '$sent7', not the read of station 1 (01 03 00 00 00 0d 84 0f)"
  fail=1
fi
if [ -n "$sent1" ]; then
  echo "FAIL: COM1 got '$sent1'; nothing was asked of it"
  fail=1
fi
if [ "$rc" != 1 ]; then
  echo "FAIL: exit status $rc, not 1 for a read without a reply"
  fail=1
fi
if ! grep -q '^zpv4120: COM7 (COM7) ' "$dir/err.txt"; then
  echo "FAIL: the message names another port or device than COM7:"
  fail=1
fi
cat "$dir/err.txt"
[ "$fail" = 0 ] && echo "PASS: COM7 asked and opened, COM1 untouched"
exit "$fail"
