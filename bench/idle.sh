#!/usr/bin/env bash
# What hostlark costs while nothing happens and while the selection moves, measured side by
# side with htop and mtr (whichever are installed) in one round-robin run, so that the noise
# of a shared machine falls on all of them alike.
#
#   bench/idle.sh [--install-baselines] [--runs N] [--out DIR] [--also LABEL=BINARY]...
#                 [HOSTLARK_BINARY]
#
# --install-baselines  apt-get installs htop and mtr-tiny first (a benchmark set-up step; the
#                      program's own scripts/setup never installs them).
# --also LABEL=BINARY  measures another hostlark build in the same rounds, e.g. the one before
#                      a change, so that before and after share the machine's noise.
# PERF_DIR             the shared perf harness (tuiperf.py, summarize.py, fakebin/ping);
#                      default ../shared/perf from the project's root.
#
# hostlark runs with 20 hosts at 1-minute intervals behind the fake ping, which turns every
# target into 127.0.0.1; its first probes come 0-29 s after start and the next ones no sooner
# than 60 s, so the window from 35 s to 55 s holds no probe at all. mtr probes 127.0.0.1
# once a second. Every figure is the median of the runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
perf=${PERF_DIR:-$root/../shared/perf}
runs=3
out=""
install=0
binary=$root/build/hostlark
others=()
while (($#)); do
    case $1 in
        --install-baselines) install=1 ;;
        --runs) runs=$2; shift ;;
        --out) out=$2; shift ;;
        --also) others+=("$2"); shift ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) binary=$1 ;;
    esac
    shift
done
binary=$(realpath "$binary")
[ -x "$binary" ] || { echo "no hostlark binary at $binary (run scripts/build)" >&2; exit 2; }
[ -f "$perf/tuiperf.py" ] || { echo "no tuiperf.py in $perf (set PERF_DIR)" >&2; exit 2; }

if ((install)); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    $sudo apt-get install -y htop mtr-tiny
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$out" ] || out=$work
mkdir -p "$out"
results=$out/idle.jsonl
: >"$results"

conf=$work/conf
mkdir -p "$conf"
python3 - "$conf/moxlet.json" <<'EOF'
import json, sys
hosts = [{"name": "host%02d.example" % i, "interval_m": 1, "group": "lab"} for i in range(1, 21)]
with open(sys.argv[1], "w") as f:
    json.dump({"hosts": hosts, "timeout_ms": 1000, "graph_width": 20}, f)
EOF

common=(--cols 120 --rows 40 --settle 35 --duration 20 --runs 1 --clean-env --json "$results")
keys=(--keys Down,Down,Up,Up --key-rate 10)
baselines=()
command -v htop >/dev/null && baselines+=(htop)
command -v mtr >/dev/null && baselines+=(mtr)

measure() {
    python3 "$perf/tuiperf.py" "${common[@]}" --first-run "$run" "$@" >/dev/null
}

for ((run = 1; run <= runs; ++run)); do
    echo "run $run of $runs ($(uptime | sed 's/.*load/load/'))" >&2
    for entry in "hostlark=$binary" "${others[@]}"; do
        hostlark=(--label "${entry%%=*}" --home-file "$conf:.config/hostlark"
                  --path-prefix "$perf/fakebin" -- "$(realpath "${entry#*=}")")
        measure "${hostlark[@]}"
        measure "${keys[@]}" "${hostlark[@]}"
    done
    for b in "${baselines[@]}"; do
        case $b in
            htop)
                measure --label htop --temp-home -- htop
                measure "${keys[@]}" --label htop --temp-home -- htop
                ;;
            mtr) measure --label "mtr (1 probe/s to 127.0.0.1)" --temp-home -- mtr -i 1 127.0.0.1 ;;
        esac
    done
done

python3 "$perf/summarize.py" "$results"
echo
# The table the README keeps: medians, CPU from the nanosecond counters.
python3 - "$results" <<'EOF'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    if line.strip():
        r = json.loads(line)
        if r["ok"]:
            rows.setdefault(r["label"], {}).setdefault(r["case"], []).append(r["figures"])
def med(figs, key):
    return statistics.median(f[key] for f in figs)
print("| program | idle CPU % of a core | wake-ups/s | bytes/s idle | busy CPU % (arrows at 10/s) "
      "| busy bytes/s |")
print("|---|---|---|---|---|---|")
for label, cases in rows.items():
    idle = cases.get("idle")
    busy = next((v for k, v in cases.items() if k != "idle"), None)
    cells = [label]
    if idle:
        cells += ["%.3f" % med(idle, "cpu_pct_ns"), "%.1f" % med(idle, "wakeups_per_s"),
                  "%.1f" % med(idle, "bytes_per_s")]
    else:
        cells += ["–"] * 3
    if busy:
        per_key = statistics.median(f["bytes_written"] / max(f["keys_sent"], 1) for f in busy)
        cells += ["%.3f" % med(busy, "cpu_pct_ns"),
                  "{:,.0f} ({:,.0f} per key)".format(med(busy, "bytes_per_s"), per_key)]
    else:
        cells += ["–"] * 2
    print("| " + " | ".join(cells) + " |")
EOF
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
    "$(uptime | sed 's/.*load/load/') at the end"
