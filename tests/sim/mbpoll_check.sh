#!/usr/bin/env bash
# The simulator read and written by mbpoll, a Modbus master that shares no code
# with ours. Usage: mbpoll_check.sh PATH-TO-zpv4120-sim
set -u
sim=${1:?usage: $0 PATH-TO-zpv4120-sim}
command -v mbpoll >/dev/null || { echo "FAIL: mbpoll is not installed (Debian package mbpoll)"; exit 1; }

work=$(mktemp -d)
sim_pid=
cleanup() {
    local status=$?
    exec 3>&- 2>/dev/null
    if [ -n "$sim_pid" ]; then
        kill -TERM "$sim_pid" 2>/dev/null
        # A stop request must end it; only a hang reaches this bound, and
        # then what it hangs in is shown instead of the run timing out.
        for _ in $(seq 300); do
            kill -0 "$sim_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$sim_pid" 2>/dev/null; then
            echo "FAIL: the simulator had not ended 30 s after SIGTERM"
            for p in $(pgrep -P "$sim_pid") $(pgrep -P "$(pgrep -P "$sim_pid" | head -n 1)" 2>/dev/null); do
                echo "pid $p: $(grep -E '^(State|SigPnd|ShdPnd|SigBlk|SigCgt)' /proc/$p/status | tr '\n' ' ')"
                cat /proc/$p/stack /proc/$p/syscall 2>/dev/null
            done
            cat "$work/err"
            kill -KILL $(pgrep -P "$sim_pid") "$sim_pid" 2>/dev/null
            status=1
        fi
        wait "$sim_pid" 2>/dev/null
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

# --foreground: a stop request reaches the simulator once. Without it timeout
# sends it a second time, to its process group, and a sanitized simulator
# that gets it while LeakSanitizer checks at exit can hang there.
timeout --foreground 60 "$sim" --steady >"$work/out" 2>"$work/err" &
sim_pid=$!
pty=
for _ in $(seq 300); do
    pty=$(head -n 1 "$work/out" 2>/dev/null)
    [ -n "$pty" ] && break
    sleep 0.1
done
[ -n "$pty" ] || { echo "FAIL: the simulator printed no path"; cat "$work/err"; exit 1; }
# Hold the slave open between the mbpoll runs: each run closes it, and a long
# enough gap (a slow machine) would end the simulator.
exec 3<>"$pty"

failures=0
passes=0
check() { # name expected actual
    if [ "$2" == "$3" ]; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    fi
}
# mbpoll's references are 1-based (-r 1 is register 0); prints "[ref]: value".
poll() { timeout 10 mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -1 -o 5 "$@" "$pty" 2>&1; }
values() { sed -n 's/^\[[0-9]*\]:[[:space:]]*//p' | tr '\n' ' ' | sed 's/ $//'; }

defaults="2534 6000 0 3000 2000 100 0 7000 5000 200 0 1 9600"
check "read 13 from register 0" "$defaults" "$(poll -r 1 -c 13 | values)"
check "read 13 from register 0x0A00" "$defaults" "$(poll -r $((0x0A00 + 1)) -c 13 | values)"
check "read mode and baud" "1 9600" "$(poll -r 12 -c 2 | values)"

# Function 6 to 0x0A03 (upper limit 31.00), then both addressings show it.
out=$(timeout 10 mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -1 -o 5 -r $((0x0A03 + 1)) "$pty" 3100 2>&1)
check "write 0x0A03" "Written 1 references." "$(grep -o 'Written 1 references.' <<<"$out")"
check "read back at 3" "3100" "$(poll -r 4 -c 1 | values)"
check "read back at 0x0A03" "3100" "$(poll -r $((0x0A03 + 1)) -c 1 | values)"
# A lower limit above 25.34 C engages the heating relay (mode 1).
timeout 10 mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -1 -o 5 -r $((0x0A04 + 1)) "$pty" 2600 >/dev/null 2>&1
check "relay 1 engaged" "1" "$(poll -r 3 -c 1 | values)"

# Exceptions as mbpoll decodes them.
check "past the last register" "Illegal data address" "$(poll -r 13 -c 2 | grep -o 'Illegal data address')"
check "write to a measured row" "Illegal data address" \
    "$(timeout 10 mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -1 -o 5 -r $((0x0A00 + 1)) "$pty" 1 2>&1 | grep -o 'Illegal data address')"
check "unsupported baud" "Illegal data value" \
    "$(timeout 10 mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -1 -o 5 -r $((0x0A0C + 1)) "$pty" 1200 2>&1 | grep -o 'Illegal data value')"
# Another station gets no answer: mbpoll times out.
check "other station is silent" "" \
    "$(timeout 10 mbpoll -m rtu -a 2 -b 9600 -P none -t 4 -1 -o 0.5 -r 1 -c 1 "$pty" 2>&1 | values)"

kill -0 "$sim_pid" 2>/dev/null || { echo "FAIL: the simulator ended early"; cat "$work/err"; failures=$((failures + 1)); }
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
