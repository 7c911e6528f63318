#!/usr/bin/env python3
"""End-to-end tests of --summary: the real hostlark binary without a terminal and without a
ping on PATH, over a temporary data directory holding a configuration, an uptime log, hourly
and daily roll-ups written here, dated back from now. The output is read back with json and
csv; the data directory must be exactly as it was after every run.

Usage: run_e2e_summary.py PATH_TO_HOSTLARK
"""

import csv
import hashlib
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expect_exit  # noqa: E402

# A fixed offset without summer time, and not a whole hour: the log is in local time, and
# every local time written here names one instant.
TZ = "HLT-5:30"
os.environ["TZ"] = TZ
time.tzset()

HOSTILE_NAME = "q\"uote'back\\slash|pipe,comma"
HOSTS = [
    {"name": "127.0.0.1", "interval_m": 1, "group": "lab", "alias": "gateway"},
    {"name": "::1", "interval_m": 1, "group": "lab"},
    {"name": "127.0.0.2", "interval_m": 1, "group": "wan"},
    {"name": "127.0.0.4", "interval_m": 1, "group": ""},
    {"name": HOSTILE_NAME, "interval_m": 1, "group": "odd", "alias": "日本 printer"},
]
DOWN_AFTER = 2

LOG_HEADER = "Timestamp,Host,Status,LatencyMs"
BUCKET_BOUNDS = [1, 3, 6, 10, 17, 28, 45, 71, 112, 176, 276, 432, 676, 1057, 1653, 2584, 4039,
                 6312, 9864, 15414]


def local_text(t):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(t))


def local_iso(t):
    return datetime.fromtimestamp(t).astimezone().isoformat()


def csv_field(text):
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def bucket(ms):
    for i, bound in enumerate(BUCKET_BOUNDS):
        if ms <= bound:
            return i
    return len(BUCKET_BOUNDS)


def rollup_row(period_text, host, probes, up, ms):
    buckets = [0] * (len(BUCKET_BOUNDS) + 1)
    buckets[bucket(ms)] = up
    counts = [probes, up, probes, up, up * ms, ms if up else 0, ms if up else 0] + buckets
    return ",".join([period_text, csv_field(host)] + [str(c) for c in counts])


def utc_hour_text(t):
    return datetime.fromtimestamp(t, timezone.utc).strftime("%Y-%m-%dT%H:00Z")


def utc_day_text(t):
    return datetime.fromtimestamp(t, timezone.utc).strftime("%Y-%m-%d")


def nearest_rank(values, percent):
    ordered = sorted(values)
    return ordered[max(math.ceil(percent / 100 * len(ordered)), 1) - 1]


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


class Fixture:
    """The data directory, with what each host's figures must come to.

    127.0.0.1 has 180 log rows a minute apart, ending 6.5 minutes ago: an outage of three down
    rows (rows 100 to 102) and a blip of one (row 150), latencies 10 to 14 ms. Before the log:
    24 hours of the hours file, one of them with 5 failures (an outage of an hour) and one with
    1 (a blip). 127.0.0.2 has only a day of the days file, three UTC days back, with 10
    failures. ::1 has 30 log rows, all up. 127.0.0.4 has nothing; the hostile name one row.
    """

    def __init__(self, root):
        self.data = os.path.join(root, "data")
        os.makedirs(self.data)
        self.now = int(time.time())
        # Whole seconds off the minute, so that a run started a few seconds after writing
        # finds every row on the same side of a period's start.
        self.log_start = self.now - 185 * 60 - 30
        self.gateway_rows = []
        for i in range(180):
            up = i not in (100, 101, 102, 150)
            self.gateway_rows.append((self.log_start + i * 60, up, 10 + i % 5 if up else 0))
        self.loopback6_rows = [(self.now - 40 * 60 + i * 60 + 15, True, 1) for i in range(30)]
        log = [LOG_HEADER]
        rows = [(t, "127.0.0.1", up, ms) for t, up, ms in self.gateway_rows]
        rows += [(t, "::1", up, ms) for t, up, ms in self.loopback6_rows]
        rows.append((self.now - 20 * 60, HOSTILE_NAME, True, 5))
        for t, name, up, ms in sorted(rows):
            log.append(f"{local_text(t)},{csv_field(name)},{'UP' if up else 'DOWN'},{ms}")
        self.write("uptime-log.csv", "\n".join(log) + "\n")

        # The hours before the log's first hour, oldest first.
        first_hour = self.log_start - self.log_start % 3600
        self.hours = []
        for k in range(24, 0, -1):
            start = first_hour - k * 3600
            up = 55 if k == 10 else 59 if k == 5 else 60
            self.hours.append((start, 60, up))
        hours = ["Hour,Host,Probes,Up,Sent,Received,LatencySumMs,MinMs,MaxMs," +
                 ",".join(f"B{i}" for i in range(1, 22))]
        hours += [rollup_row(utc_hour_text(s), "127.0.0.1", p, u, 10) for s, p, u in self.hours]
        self.write("uptime-hours.csv", "\n".join(hours) + "\n")

        self.day = self.now - self.now % 86400 - 3 * 86400
        days = ["Day" + hours[0][4:], rollup_row(utc_day_text(self.day), "127.0.0.2", 1440,
                                                 1430, 20)]
        self.write("uptime-days.csv", "\n".join(days) + "\n")
        self.write("moxlet.json", json.dumps({"hosts": HOSTS, "down_after": DOWN_AFTER},
                                             ensure_ascii=False))

    def write(self, name, text):
        with open(os.path.join(self.data, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)

    def snapshot(self):
        """Every entry of the data directory with its size, time and digest."""
        out = {}
        for name in sorted(os.listdir(self.data)):
            path = os.path.join(self.data, name)
            st = os.stat(path)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            out[name] = (st.st_size, st.st_mtime_ns, digest)
        return out


def run(binary, data, *args):
    env = {
        "HOME": os.path.join(os.path.dirname(data), "home"),
        # No ping at all: a summary must not need one.
        "PATH": "/nonexistent",
        "LANG": "C.UTF-8",
        "TZ": TZ,
        "https_proxy": "http://127.0.0.1:1",
    }
    return subprocess.run([binary, "--data-dir", data, "--summary", *args], env=env,
                          capture_output=True, timeout=60, stdin=subprocess.DEVNULL)


KEYS = ["host", "display_name", "group", "covered_s", "checks", "ups", "downs", "uptime_pct",
        "mean_ms", "median_ms", "p95_ms", "estimated", "loss_pct", "outages",
        "down_shortest_s", "down_longest_s", "last_outage_start"]


def approx(a, b):
    return a is not None and abs(a - b) < 0.0015


# ---------------------------------------------------------------------------------------------

def check_week(fx, summary):
    """The default week: the log does not reach back over it, so the roll-ups join in."""
    assert summary["version"] == 1, summary
    assert summary["period_s"] == 7 * 86400, summary
    until = datetime.fromisoformat(summary["until"]).timestamp()
    assert 0 <= until - fx.now < 60, (summary["until"], fx.now)
    assert datetime.fromisoformat(summary["from"]).timestamp() == until - 7 * 86400, summary
    assert summary["until"].endswith("+05:30"), summary["until"]
    hosts = summary["hosts"]
    assert [h["host"] for h in hosts] == [h["name"] for h in HOSTS], hosts
    for h in hosts:
        assert list(h) == KEYS, list(h)
    by_name = {h["host"]: h for h in hosts}

    gw = by_name["127.0.0.1"]
    assert (gw["display_name"], gw["group"]) == ("gateway", "lab"), gw
    hour_probes = sum(p for _, p, _ in fx.hours)
    hour_downs = sum(p - u for _, p, u in fx.hours)
    assert gw["checks"] == hour_probes + 180, gw
    assert gw["downs"] == hour_downs + 4 and gw["ups"] == gw["checks"] - gw["downs"], gw
    assert approx(gw["uptime_pct"], gw["ups"] * 100 / gw["checks"]), gw
    assert approx(gw["loss_pct"], gw["downs"] * 100 / gw["checks"]), gw
    assert gw["estimated"] is True, gw
    # Within the buckets' error of the latencies, which lie from 10 to 14 ms.
    assert 10 / 1.25 <= gw["median_ms"] <= 10 * 1.25, gw
    assert 10 / 1.25 <= gw["p95_ms"] <= 14 * 1.25, gw
    up_ms = [10] * (hour_probes - hour_downs) + [ms for _, up, ms in fx.gateway_rows if up]
    assert approx(gw["mean_ms"], sum(up_ms) / len(up_ms)), gw
    # 24 whole hours, then every row reaching to the next, the last one for two intervals.
    assert gw["covered_s"] == 24 * 3600 + 179 * 60 + 120, gw
    # The hour of 5 failures and the run of rows 100 to 102; the blips are left out.
    assert gw["outages"] == 2, gw
    assert gw["down_shortest_s"] == 2 * 60, gw
    assert gw["down_longest_s"] == 3600 + 4 * 60, gw
    assert gw["last_outage_start"] == local_iso(fx.gateway_rows[100][0]), gw

    wan = by_name["127.0.0.2"]
    assert (wan["checks"], wan["ups"], wan["downs"]) == (1440, 1430, 10), wan
    assert wan["estimated"] is True and wan["covered_s"] == 86400, wan
    assert approx(wan["mean_ms"], 20) and 20 / 1.25 <= wan["median_ms"] <= 20 * 1.25, wan
    assert (wan["outages"], wan["down_shortest_s"], wan["down_longest_s"]) == (1, 0, 86400), wan
    assert wan["last_outage_start"] == local_iso(fx.day), wan

    v6 = by_name["::1"]
    # No roll-up of its own: its rows are all that is known, and exact.
    assert (v6["checks"], v6["downs"], v6["estimated"]) == (30, 0, False), v6
    assert (v6["uptime_pct"], v6["median_ms"], v6["p95_ms"], v6["loss_pct"]) == (100, 1, 1, 0)
    assert (v6["outages"], v6["down_shortest_s"], v6["down_longest_s"]) == (0, 0, 0), v6
    assert v6["last_outage_start"] is None, v6

    none = by_name["127.0.0.4"]
    assert none["group"] == "default" and none["checks"] == 0 and none["covered_s"] == 0, none
    for key in ("uptime_pct", "mean_ms", "median_ms", "p95_ms", "loss_pct", "last_outage_start"):
        assert none[key] is None, (key, none)

    odd = by_name[HOSTILE_NAME]
    assert (odd["display_name"], odd["checks"], odd["median_ms"]) == ("日本 printer", 1, 5), odd


def test_json_of_the_default_week(binary):
    root = tempfile.mkdtemp(prefix="hostlark-summary-")
    try:
        fx = Fixture(root)
        result = run(binary, fx.data, "--format", "json")
        expect_exit(result, 0, "the week")
        assert result.stderr == b"", result.stderr
        check_week(fx, json.loads(result.stdout.decode("utf-8")))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_a_period_the_log_covers_is_exact(binary):
    root = tempfile.mkdtemp(prefix="hostlark-summary-")
    try:
        fx = Fixture(root)
        result = run(binary, fx.data, "--since", "2h", "--format=json", "--group", "lab")
        expect_exit(result, 0, "two hours")
        summary = json.loads(result.stdout.decode("utf-8"))
        assert summary["period_s"] == 7200, summary
        assert [h["host"] for h in summary["hosts"]] == ["127.0.0.1", "::1"], summary
        gw = summary["hosts"][0]
        until = datetime.fromisoformat(summary["until"]).timestamp()
        rows = [(t, up, ms) for t, up, ms in fx.gateway_rows if t >= until - 7200]
        ups = [ms for _, up, ms in rows if up]
        assert gw["checks"] == len(rows) and gw["downs"] == 4, (gw, len(rows))
        assert gw["estimated"] is False, gw
        assert gw["median_ms"] == median(ups) and gw["p95_ms"] == nearest_rank(ups, 95), gw
        assert approx(gw["mean_ms"], sum(ups) / len(ups)), gw
        assert (gw["outages"], gw["down_shortest_s"], gw["down_longest_s"]) == (1, 120, 240), gw
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_csv_reads_back_with_its_header(binary):
    root = tempfile.mkdtemp(prefix="hostlark-summary-")
    try:
        fx = Fixture(root)
        result = run(binary, fx.data, "--format", "csv")
        expect_exit(result, 0, "csv")
        text = result.stdout.decode("utf-8")
        rows = list(csv.reader(io.StringIO(text)))
        assert rows[0] == KEYS, rows[0]
        records = list(csv.DictReader(io.StringIO(text)))
        assert [r["host"] for r in records] == [h["name"] for h in HOSTS], records
        by_name = {r["host"]: r for r in records}
        gw = by_name["127.0.0.1"]
        assert (gw["display_name"], gw["estimated"], gw["outages"]) == ("gateway", "true", "2")
        assert (gw["down_shortest_s"], gw["down_longest_s"]) == ("120", str(3600 + 240)), gw
        assert gw["last_outage_start"] == local_iso(fx.gateway_rows[100][0]), gw
        none = by_name["127.0.0.4"]
        assert (none["group"], none["checks"], none["uptime_pct"], none["median_ms"],
                none["last_outage_start"], none["estimated"]) == (
                    "default", "0", "", "", "", "false"), none
        assert by_name[HOSTILE_NAME]["display_name"] == "日本 printer", by_name
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_text_names_the_period_and_marks_estimates(binary):
    root = tempfile.mkdtemp(prefix="hostlark-summary-")
    try:
        fx = Fixture(root)
        result = run(binary, fx.data)
        expect_exit(result, 0, "text")
        lines = result.stdout.decode("utf-8").splitlines()
        assert lines[0].startswith("The last 7d: "), lines[0]
        assert lines[1].split()[:4] == ["HOST", "NAME", "GROUP", "DATA"], lines[1]
        assert [line.split()[0] for line in lines[2:2 + len(HOSTS)]] == [
            h["name"].split()[0] for h in HOSTS], lines
        gateway = lines[2]
        assert "gateway" in gateway and "~" in gateway and "2m-1h 04m" in gateway, gateway
        assert lines[-1].startswith("~ estimated"), lines[-1]
        assert len(lines) == 3 + len(HOSTS), lines
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_errors_exit_with_two(binary):
    root = tempfile.mkdtemp(prefix="hostlark-summary-")
    try:
        fx = Fixture(root)
        usage = [
            (["--since", "5x"], "hostlark: --since takes a whole number and a unit"),
            (["--since", "0d"], "hostlark: --since takes a whole number and a unit"),
            (["--since", "-7d"], "hostlark: --since takes a whole number and a unit"),
            (["--bogus"], "hostlark: unknown option '--bogus'"),
            (["--count", "2"], "hostlark: option '--count' needs --report or --check"),
            (["--report"], "hostlark: --report and --summary cannot be combined"),
        ]
        for args, message in usage:
            result = run(binary, fx.data, *args)
            expect_exit(result, 2, args)
            lines = result.stderr.decode().splitlines()
            assert len(lines) == 2 and lines[0].startswith(message), (args, lines)
            assert lines[1] == "try 'hostlark --help'", (args, lines)
            assert result.stdout == b"", (args, result.stdout)
        after_config = [
            (["--group", "nosuch"], "hostlark: no host in group 'nosuch'\n"),
            (["--since", "401d"], "hostlark: --since 401d reaches back further than the 400 "
                                  "days of history kept (\"history_days\")\n"),
        ]
        for args, message in after_config:
            result = run(binary, fx.data, *args)
            expect_exit(result, 2, args)
            assert result.stderr.decode() == message, (args, result.stderr)
            assert result.stdout == b"", (args, result.stdout)
        expect_exit(run(binary, fx.data, "--since", "400d"), 0, "all the history kept")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_a_summary_creates_and_changes_nothing(binary):
    root = tempfile.mkdtemp(prefix="hostlark-summary-")
    try:
        fx = Fixture(root)
        # Older than any write a run could make, so that a rewrite of the same bytes shows.
        for name in os.listdir(fx.data):
            os.utime(os.path.join(fx.data, name), (fx.now - 86400, fx.now - 86400))
        before = fx.snapshot()
        for args in ([], ["--format", "json"], ["--format", "csv", "--since", "1y"],
                     ["--group", "lab"], ["--since", "bad"]):
            run(binary, fx.data, *args)
        assert fx.snapshot() == before, (before, fx.snapshot())
        assert not os.path.exists(os.path.join(root, "home")), os.listdir(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
