#!/usr/bin/env python3
"""End-to-end tests of --report and --check: the real hostlark binary without a terminal, a
fake `ping` first on PATH that answers by the host's name, and a temporary data directory.
The output is read back by its own format's reader: json, csv, and the monitoring plugins'
status line with its performance data.

Usage: run_e2e_report.py PATH_TO_HOSTLARK
"""

import csv
import fcntl
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
from datetime import datetime

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expect_exit  # noqa: E402

# Answers at once, by name: each echo of 127.0.0.1 in 12.3 ms, of 127.0.0.2 in 250 ms, of
# 127.0.0.3 in 600 ms, of ::1 in 0.4 ms; 127.0.0.5 answers only its odd echoes, 127.0.0.6
# only its first; 127.0.0.4 never answers. Any other name answers in 1 ms. Every call's
# arguments are recorded, one line each.
FAKE_PING = r"""#!/bin/sh
count=1
prev=
for a do
  if [ "$prev" = "-c" ]; then count=$a; fi
  prev=$a
  host=$a
done
echo "$*" >> "$FAKEPING_CALLS"
case "$host" in
  127.0.0.1) time=12.3;;
  127.0.0.2) time=250;;
  127.0.0.3) time=600;;
  127.0.0.4) echo "Request timed out."; exit 1;;
  ::1) time=0.4;;
  *) time=1;;
esac
echo "PING $host ($host) 56(84) bytes of data."
i=1
got=0
while [ "$i" -le "$count" ]; do
  answer=yes
  case "$host" in
    127.0.0.5) [ $((i % 2)) -eq 1 ] || answer=no;;
    127.0.0.6) [ "$i" -eq 1 ] || answer=no;;
  esac
  if [ "$answer" = yes ]; then
    echo "64 bytes from $host: icmp_seq=$i ttl=64 time=$time ms"
    got=$((got + 1))
  fi
  i=$((i + 1))
done
echo ""
echo "--- $host ping statistics ---"
echo "$count packets transmitted, $got received"
exit 0
"""

# A name starting with "-" is never handed to ping; the others are only text to it.
HOSTILE_NAME = "q\"uote'back\\slash|pipe,comma"


def host(name, group="lab", alias=None):
    h = {"name": name, "interval_m": 1, "group": group}
    if alias is not None:
        h["alias"] = alias
    return h


LAB = [host("127.0.0.1", alias="gateway"), host("::1"), host("127.0.0.2", "wan")]
EVERYONE = LAB + [host("127.0.0.4", ""), host(HOSTILE_NAME, "odd", alias="日本 printer"),
                  host("-oops", "odd")]


class Sandbox:
    """A temporary root with the fake ping in bin/ and a data directory holding `hosts`."""

    def __init__(self, binary, hosts, **settings):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="hostlark-report-")
        self.bin = os.path.join(self.root, "bin")
        self.data = os.path.join(self.root, "data")
        self.home = os.path.join(self.root, "home")
        for d in (self.bin, self.data, self.home):
            os.makedirs(d)
        ping = os.path.join(self.bin, "ping")
        with open(ping, "w") as f:
            f.write(FAKE_PING)
        os.chmod(ping, 0o755)
        self.calls = os.path.join(self.root, "ping-calls")
        self.write_config({"hosts": hosts, "timeout_ms": 1000, **settings})

    def write_config(self, config, name="moxlet.json"):
        with open(os.path.join(self.data, name), "w", encoding="utf-8") as f:
            json.dump(config, f, ensure_ascii=False)

    def run(self, *args, data_dir=True):
        env = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "PATH": self.bin + ":/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "FAKEPING_CALLS": self.calls,
            "https_proxy": "http://127.0.0.1:1",
        }
        if "TZ" in os.environ:
            env["TZ"] = os.environ["TZ"]
        command = [self.binary] + (["--data-dir", self.data] if data_dir else []) + list(args)
        return subprocess.run(command, env=env, capture_output=True, timeout=60,
                              stdin=subprocess.DEVNULL)

    def ping_calls(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as f:
            return f.read().splitlines()

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def text_of(result):
    return result.stdout.decode("utf-8")


def columns(text):
    """Terminal columns of a line, as wcwidth would count them for these names."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


# ---------------------------------------------------------------------------------------------

def test_text_report_lines_up_its_columns_and_says_who_is_down(binary):
    s = Sandbox(binary, EVERYONE)
    try:
        result = s.run("--report")
        expect_exit(result, 1, "one host down")
        lines = text_of(result).splitlines()
        assert len(lines) == 1 + len(EVERYONE), lines
        assert lines[0].split() == ["HOST", "NAME", "GROUP", "STATE", "LAST", "LOSS", "MEDIAN",
                                    "P95", "JITTER"], lines[0]
        # Every column starts at the same terminal column in every line, wide names included.
        starts = []
        for line in lines:
            cells = re.finditer(r"\S+(?: \S+)*", line)
            starts.append([columns(line[:m.start()]) for m in cells][:4])
        assert all(row == starts[0] for row in starts), "\n".join(lines)
        # The figures line up on their right edge.
        assert len({columns(line) for line in lines}) == 1, "\n".join(lines)

        rows = {line.split()[0]: line for line in lines[1:]}
        assert re.search(r"gateway +lab +up +12\.3 ms +0% +12\.3 ms +12\.3 ms +-$",
                         rows["127.0.0.1"]), rows["127.0.0.1"]
        assert re.search(r"default +down +- +100% +- +- +-$", rows["127.0.0.4"]), rows
        assert re.search(r"odd +down +- +100%", rows["-oops"]), rows
        assert [line.split()[0] for line in lines[1:]] == [h["name"].split()[0] for h in EVERYONE]

        result = s.run("--report", "--group", "lab")
        expect_exit(result, 0, "every host of lab up")
        assert [line.split()[0] for line in text_of(result).splitlines()[1:]] == [
            "127.0.0.1", "::1"]
    finally:
        s.close()


def test_json_report_reads_back_field_by_field(binary):
    s = Sandbox(binary, EVERYONE)
    try:
        result = s.run("--report", "--format", "json", "--count", "3")
        expect_exit(result, 1, "one host down")
        report = json.loads(text_of(result))
        assert report["version"] == 1, report
        assert report["count"] == 3, report
        generated = report["generated"]
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", generated), generated
        assert abs(datetime.fromisoformat(generated).timestamp() - time.time()) < 600, generated

        hosts = report["hosts"]
        assert [h["host"] for h in hosts] == [h["name"] for h in EVERYONE], hosts
        by_name = {h["host"]: h for h in hosts}
        gateway = by_name["127.0.0.1"]
        assert gateway == {"host": "127.0.0.1", "display_name": "gateway", "group": "lab",
                           "state": "up", "last_ms": 12.3, "loss_pct": 0, "median_ms": 12.3,
                           "p95_ms": 12.3, "jitter_ms": None, "probes": 3, "sent": 3,
                           "received": 3}, gateway
        assert by_name["::1"]["median_ms"] == 0.4, by_name["::1"]
        slow = by_name["127.0.0.2"]
        assert (slow["group"], slow["last_ms"], slow["p95_ms"]) == ("wan", 250, 250), slow
        down = by_name["127.0.0.4"]
        assert down["group"] == "default" and down["state"] == "down", down
        assert down["loss_pct"] == 100 and down["received"] == 0 and down["sent"] == 3, down
        for key in ("last_ms", "median_ms", "p95_ms", "jitter_ms"):
            assert key in down and down[key] is None, (key, down)
        hostile = by_name[HOSTILE_NAME]
        assert hostile["display_name"] == "日本 printer" and hostile["state"] == "up", hostile
        assert by_name["-oops"]["state"] == "down", by_name["-oops"]

        calls = s.ping_calls()
        assert calls.count("-n -c 1 -W 1.000 -- 127.0.0.1") == 3, calls
        assert sum(c.endswith(" -- " + HOSTILE_NAME) for c in calls) == 3, calls
        assert not any("oops" in c for c in calls), calls
    finally:
        s.close()


def test_csv_report_reads_back_with_its_header(binary):
    s = Sandbox(binary, EVERYONE, echoes=5)
    try:
        result = s.run("--report", "--format=csv", "--count=2")
        expect_exit(result, 1, "one host down")
        rows = list(csv.reader(io.StringIO(text_of(result))))
        assert rows[0] == ["host", "display_name", "group", "state", "last_ms", "loss_pct",
                           "median_ms", "p95_ms", "jitter_ms", "probes", "sent", "received"], rows
        records = list(csv.DictReader(io.StringIO(text_of(result))))
        assert [r["host"] for r in records] == [h["name"] for h in EVERYONE], records
        by_name = {r["host"]: r for r in records}
        # Five echoes a probe, each in 12.3 ms: no jitter, and the same figures all through.
        assert by_name["127.0.0.1"] == {
            "host": "127.0.0.1", "display_name": "gateway", "group": "lab", "state": "up",
            "last_ms": "12.3", "loss_pct": "0", "median_ms": "12.3", "p95_ms": "12.3",
            "jitter_ms": "0", "probes": "2", "sent": "10", "received": "10"}, by_name
        down = by_name["127.0.0.4"]
        assert (down["state"], down["loss_pct"], down["last_ms"], down["median_ms"],
                down["jitter_ms"], down["received"]) == ("down", "100", "", "", "", "0"), down
        assert by_name[HOSTILE_NAME]["display_name"] == "日本 printer", by_name
        assert "-c 5 -i 0.2" in s.ping_calls()[0], s.ping_calls()
    finally:
        s.close()


def test_report_errors_exit_with_two(binary):
    s = Sandbox(binary, LAB)
    try:
        cases = [
            (["--report", "--bogus"], "hostlark: unknown option '--bogus'"),
            (["--report", "--count", "0"], "hostlark: --count takes a whole number from 1 to 100"),
            (["--report", "--format", "xml"], "hostlark: --format takes text, json or csv"),
            (["--report", "-w", "1,2"], "hostlark: option '--warning' needs --check"),
        ]
        for args, message in cases:
            result = s.run(*args)
            expect_exit(result, 2, args)
            assert result.stderr.decode().splitlines() == [message, "try 'hostlark --help'"], (
                args, result.stderr)
            assert result.stdout == b"", (args, result.stdout)

        result = s.run("--report", "--group", "nosuch")
        expect_exit(result, 2, "no host in the group")
        assert result.stderr.decode() == "hostlark: no host in group 'nosuch'\n", result.stderr

        with open(os.path.join(s.data, "moxlet.json"), "w") as f:
            f.write('{"hosts": [\n')
        result = s.run("--report")
        expect_exit(result, 2, "an unusable configuration")
        assert result.stderr.decode().startswith("hostlark: moxlet.json: line "), result.stderr
        assert s.ping_calls() == [], s.ping_calls()
    finally:
        s.close()


def test_report_says_which_hosts_it_leaves_out(binary):
    s = Sandbox(binary, [host("127.0.0.1"), host("a" * 254)])
    try:
        result = s.run("--report", "--format", "json")
        expect_exit(result, 0, "the host that is left")
        assert result.stderr.decode() == (
            "hostlark: moxlet.json: 1 host left out: name longer than 253 bytes\n"), result.stderr
        assert [h["host"] for h in json.loads(text_of(result))["hosts"]] == ["127.0.0.1"]
    finally:
        s.close()


def parse_plugin_output(text):
    """The plugin's one line as its readers take it: status word, text, and the performance
    data as {label: (value, unit, warn, crit, min, max)}."""
    assert text.endswith("\n") and text.count("\n") == 1, repr(text)
    line = text[:-1]
    m = re.fullmatch(r"PING (OK|WARNING|CRITICAL|UNKNOWN) - ([^|]*?)(?: \| (.*))?", line)
    assert m, line
    status, message, perfdata = m.group(1), m.group(2), m.group(3)
    metrics = {}
    rest = perfdata or ""
    while rest:
        if rest.startswith("'"):
            label, i = "", 1
            while True:
                j = rest.index("'", i)
                label += rest[i:j]
                if rest[j + 1:j + 2] == "'":
                    label += "'"
                    i = j + 2
                else:
                    rest = rest[j + 1:]
                    break
        else:
            label, rest = rest.split("=", 1)[0], "=" + rest.split("=", 1)[1]
        assert rest.startswith("="), rest
        item, _, rest = rest[1:].partition(" ")
        fields = item.split(";")
        assert len(fields) <= 5, item
        fields += [""] * (5 - len(fields))
        vm = re.fullmatch(r"(U|-?[0-9.]+)([a-zA-Z%]*)", fields[0])
        assert vm, item
        value = None if vm.group(1) == "U" else float(vm.group(1))
        limits = [float(f) if f else None for f in fields[1:]]
        metrics[label] = (value, vm.group(2), *limits)
    return status, message, metrics


def test_check_tells_ok_warning_and_critical_by_its_limits(binary):
    s = Sandbox(binary, LAB + [host("127.0.0.4"), host("127.0.0.5"), host("127.0.0.6")],
                echoes=5)
    try:
        cases = [
            # host, options, exit status, status word, rtt, loss, warn and crit limits
            ("127.0.0.1", [], 0, "OK", 12.3, 0, (200, 20), (500, 60)),
            ("gateway", [], 0, "OK", 12.3, 0, (200, 20), (500, 60)),
            ("127.0.0.2", [], 1, "WARNING", 250, 0, (200, 20), (500, 60)),
            ("127.0.0.2", ["-w", "300,20"], 0, "OK", 250, 0, (300, 20), (500, 60)),
            ("127.0.0.2", ["-w", "100,5", "-c", "200,10"], 2, "CRITICAL", 250, 0, (100, 5),
             (200, 10)),
            ("127.0.0.3", ["--count", "2"], 2, "CRITICAL", 600, 0, (200, 20), (500, 60)),
            # 3 of 5 echoes answered, then 1 of 5.
            ("127.0.0.5", [], 1, "WARNING", 1, 40, (200, 20), (500, 60)),
            ("127.0.0.6", [], 2, "CRITICAL", 1, 80, (200, 20), (500, 60)),
            ("127.0.0.4", [], 2, "CRITICAL", None, 100, (200, 20), (500, 60)),
            # Not in the list: probed as given, with the list's settings.
            ("127.0.0.77", ["-c500,60%"], 0, "OK", 1, 0, (200, 20), (500, 60)),
        ]
        for name, options, exit_status, word, rtt, loss, warn, crit in cases:
            what = f"{name} {options}"
            result = s.run("--check", name, *options)
            expect_exit(result, exit_status, what)
            assert result.stderr == b"", (what, result.stderr)
            status, message, metrics = parse_plugin_output(text_of(result))
            assert status == word, (what, status)
            assert set(metrics) == {"rtt", "loss"}, (what, metrics)
            unit = "ms" if rtt is not None else ""
            assert metrics["rtt"] == (rtt, unit, warn[0], crit[0], 0, None), (what, metrics)
            assert metrics["loss"] == (loss, "%", warn[1], crit[1], 0, 100), (what, metrics)
            assert ("no reply" in message) == (rtt is None), (what, message)
        assert "-n -c 5 -i 0.2 -W 1.000 -- 127.0.0.77" in s.ping_calls(), s.ping_calls()
        assert text_of(s.run("--check", "gateway")).startswith(
            "PING OK - gateway (127.0.0.1): rtt 12.3 ms, loss 0% | ")
    finally:
        s.close()


def test_check_unknown_is_one_line_on_standard_output(binary):
    s = Sandbox(binary, LAB)
    try:
        cases = [
            (["--check"], "option '--check' needs a value"),
            (["--check", "127.0.0.1", "--bogus"], "unknown option '--bogus'"),
            (["--bogus", "--check", "127.0.0.1"], "unknown option '--bogus'"),
            (["--check", "127.0.0.1", "-w", "fast"], "--warning takes LAT,LOSS"),
            (["--check", "127.0.0.1", "-w", "600,20"], "the warning limits 600,20 are above"),
            (["--check", "127.0.0.1", "--report"], "--report and --check cannot be combined"),
            (["--check", "-oops"], "'-oops' is never given to ping"),
        ]
        for args, reason in cases:
            result = s.run(*args)
            expect_exit(result, 3, args)
            assert result.stderr == b"", (args, result.stderr)
            status, message, metrics = parse_plugin_output(text_of(result))
            assert status == "UNKNOWN" and message.startswith(reason), (args, message)
            assert metrics == {}, (args, metrics)
        assert s.ping_calls() == [], s.ping_calls()

        with open(os.path.join(s.data, "moxlet.json"), "w") as f:
            f.write("not json")
        result = s.run("--check", "127.0.0.1")
        expect_exit(result, 3, "an unusable configuration")
        status, message, _ = parse_plugin_output(text_of(result))
        assert status == "UNKNOWN" and message.startswith("moxlet.json: line 1"), message
    finally:
        s.close()


def test_a_look_writes_nothing_and_takes_no_lock(binary):
    s = Sandbox(binary, LAB)
    try:
        config_path = os.path.join(s.data, "moxlet.json")
        before = os.stat(config_path)
        for args in (["--report"], ["--report", "--format", "json"], ["--check", "127.0.0.1"]):
            expect_exit(s.run(*args), 0, args)
        assert sorted(os.listdir(s.data)) == ["moxlet.json"], os.listdir(s.data)
        after = os.stat(config_path)
        assert (after.st_mtime_ns, after.st_size) == (before.st_mtime_ns, before.st_size)

        # A data directory that is not there is not made; the configuration comes from --config.
        missing = os.path.join(s.root, "no-such-dir")
        result = s.run("--data-dir", missing, "--config", config_path, "--report", data_dir=False)
        expect_exit(result, 0, "a missing data directory")
        assert not os.path.exists(missing)
        assert sorted(os.listdir(s.data)) == ["moxlet.json"], os.listdir(s.data)
    finally:
        s.close()


def test_a_look_runs_while_another_hostlark_holds_the_lock(binary):
    s = Sandbox(binary, LAB)
    try:
        with open(os.path.join(s.data, "hostlark.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            lock.write("4242\n")
            lock.flush()
            expect_exit(s.run("--report"), 0, "report while locked")
            expect_exit(s.run("--check", "::1"), 0, "check while locked")
            # The hold is real: the screen itself would not start on this directory.
            env = {"PATH": s.bin + ":/usr/bin:/bin", "TERM": "xterm", "HOME": s.home,
                   "LANG": "C.UTF-8"}
            screen = subprocess.run([binary, "--data-dir", s.data], env=env, capture_output=True,
                                    timeout=30, stdin=subprocess.DEVNULL)
            assert screen.returncode == 1, screen
            assert b"in use by another hostlark (process 4242)" in screen.stderr, screen.stderr
        assert sorted(os.listdir(s.data)) == ["hostlark.lock", "moxlet.json"], os.listdir(s.data)
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
