#!/usr/bin/env bash
# The probe pool at scale: 1,000 hosts at 1-minute intervals, 200 of which never answer and
# so hold a probe for the whole default time-out, run with "parallel" 16 (what such a list
# needs), with the default 8 and with 1 (one probe at a time, as the program probed before the
# pool). Each run is bench/scale_run (the real slots, probes, main loop and uptime log, without
# a terminal) behind a fake ping that sends nothing anywhere: it sleeps the latency its host's name gives
# ("up-0042-35ms.invalid" answers after 35 ms) or, for "silent-*" names, the whole -W wait.
#
#   bench/scale.sh [--seconds N] [--parallel "16 8 1"] [SCALE_RUN_BINARY]
#
# Targets for the run with 16: p99 lateness of a probe's start against its due time ≤ 1 s, no
# host probed twice at once, the program's own CPU ≤ 3 % of a core (its pings are counted
# apart), log rows = outcomes applied. Not part of CI: a run takes about N seconds a setting.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=210
runs="16 8 1"
binary=$root/build/bench/scale_run
while (($#)); do
    case $1 in
        --seconds) seconds=$2; shift ;;
        --parallel) runs=$2; shift ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) binary=$1 ;;
    esac
    shift
done
[ -x "$binary" ] || { echo "no scale_run at $binary (run scripts/build)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
install -m 755 "$root/bench/fake_ping.sh" "$work/bin/ping"

results=()
for parallel in $runs; do
    echo "parallel $parallel: $seconds s ($(uptime | sed 's/.*load/load/'))" >&2
    line=$(env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" TZ=UTC LANG=C.UTF-8 \
        "$binary" --dir "$work/data-$parallel" --hosts 1000 --silent 200 --interval-m 1 \
        --parallel "$parallel" --seconds "$seconds")
    echo "$line" >&2
    results+=("$line")
done

echo
echo "| parallel | probes | p50 late (s) | p99 late (s) | max late (s) | twice at once | CPU % of a core (pings apart) | log rows = applied |"
echo "|---|---|---|---|---|---|---|---|"
for line in "${results[@]}"; do
    declare -A f=()
    for kv in $line; do f[${kv%%=*}]=${kv#*=}; done
    same=no
    [ "${f[log_rows]}" = "${f[applied]}" ] && same=yes
    echo "| ${f[parallel]} | ${f[probes]} | ${f[late_p50_s]} | ${f[late_p99_s]} | ${f[late_max_s]} | ${f[overlaps]} | ${f[cpu_self_pct]} (${f[cpu_pings_pct]}) | ${f[log_rows]} / ${f[applied]}: $same |"
    unset f
done
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
    "$(uptime | sed 's/.*load/load/') at the end"
