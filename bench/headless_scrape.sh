#!/usr/bin/env bash
# The metrics endpoint of the real program under load: hostlark --headless with 1,000 hosts at
# 1-minute intervals (200 of which never answer), "parallel" 16, behind the fake ping of
# bench/fake_ping.sh, scraped over loopback every half second. Reports the scrapes' time
# (p50, p99, max), the exposition's size, failed scrapes and the program's own CPU.
#
#   bench/headless_scrape.sh [--seconds N] [HOSTLARK_BINARY]
#
# Not part of CI: a run takes about N seconds (default 120).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=120
binary=$root/build/hostlark
while (($#)); do
    case $1 in
        --seconds) seconds=$2; shift ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) binary=$1 ;;
    esac
    shift
done
[ -x "$binary" ] || { echo "no hostlark at $binary (run scripts/build)" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 2; }

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/data"
install -m 755 "$root/bench/fake_ping.sh" "$work/bin/ping"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 - "$work/data/moxlet.json" "$port" <<'CONFIG'
import json, sys
hosts = [{"name": f"silent-{i:04d}.invalid", "interval_m": 1, "group": "silent"} for i in range(200)]
hosts += [{"name": f"up-{i:04d}-{1 + i % 120}ms.invalid", "interval_m": 1, "group": f"g{i % 10}"}
          for i in range(800)]
json.dump({"hosts": hosts, "timeout_ms": 1000, "graph_width": 20, "parallel": 16,
           "check_updates": False, "metrics_listen": f"127.0.0.1:{sys.argv[2]}"},
          open(sys.argv[1], "w"))
CONFIG

env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" TZ=UTC LANG=C.UTF-8 \
    "$binary" --headless --data-dir "$work/data" 2>"$work/stderr" &
pid=$!
for _ in $(seq 50); do
    grep -q "metrics on" "$work/stderr" 2>/dev/null && break
    sleep 0.1
done
ticks_before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
started=$(date +%s.%N)
: >"$work/times"
failed=0
end=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end" ]; do
    if out=$(curl -s -o "$work/body" -w '%{http_code} %{time_total}' "http://127.0.0.1:$port/metrics") &&
        [ "${out%% *}" = 200 ]; then
        echo "${out#* }" >>"$work/times"
    else
        failed=$((failed + 1))
    fi
    sleep 0.5
done
ticks_after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
elapsed=$(echo "$(date +%s.%N) - $started" | bc)
kill -TERM "$pid"
wait "$pid" || true
pid=

sort -n "$work/times" | awk -v failed="$failed" -v bytes="$(wc -c <"$work/body")" \
    -v cpu="$(echo "scale=2; ($ticks_after - $ticks_before) * 100 / $(getconf CLK_TCK) / $elapsed" | bc)" '
    { t[NR] = $1 }
    END {
        p50 = t[int(NR * 0.5) + (NR * 0.5 > int(NR * 0.5))]
        p99 = t[int(NR * 0.99) + (NR * 0.99 > int(NR * 0.99))]
        printf "scrapes=%d failed=%d p50_ms=%.2f p99_ms=%.2f max_ms=%.2f body_bytes=%d cpu_self_pct=%s\n",
            NR, failed, p50 * 1000, p99 * 1000, t[NR] * 1000, bytes, cpu
    }'
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(uptime | sed 's/.*load/load/') at the end"
