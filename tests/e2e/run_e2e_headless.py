#!/usr/bin/env python3
"""End-to-end tests of --headless: the real hostlark binary without a terminal for a minute,
with a fake `ping` first on PATH, a temporary data directory, the metrics file and the
endpoint on a free loopback port. It must stop on SIGTERM and SIGINT with status 0 and leave
the log, the hourly sums and the metrics whole.

Usage: run_e2e_headless.py PATH_TO_HOSTLARK
"""

import csv
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Hosts whose name starts with "down" never answer; the others answer in 0.3 ms. Each probe
# takes a little time, so that probing without a pause does not take the whole machine.
FAKE_PING = r"""#!/bin/sh
for a do host=$a; done
sleep 0.05
case "$host" in
  down*) echo "PING $host: 56 data bytes"; echo "1 packets transmitted, 0 received, 100% packet loss"; exit 1;;
esac
echo "PING $host ($host) 56(84) bytes of data."
echo "64 bytes from $host: icmp_seq=1 ttl=64 time=0.3 ms"
echo "1 packets transmitted, 1 received, 0% packet loss, time 0ms"
"""

HOSTILE = 'we"b\\x'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Run:
    def __init__(self, binary, config):
        self.root = tempfile.mkdtemp(prefix="hostlark-headless-")
        self.data = os.path.join(self.root, "data")
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.data)
        os.makedirs(self.bin)
        with open(os.path.join(self.bin, "ping"), "w") as f:
            f.write(FAKE_PING)
        os.chmod(os.path.join(self.bin, "ping"), 0o755)
        self.metrics = os.path.join(self.root, "hostlark.prom")
        config["metrics_file"] = self.metrics
        with open(os.path.join(self.data, "moxlet.json"), "w") as f:
            json.dump(config, f)
        self.binary = binary
        self.env = {"PATH": self.bin + ":/usr/bin:/bin", "HOME": self.root, "LANG": "C.UTF-8",
                    "https_proxy": "http://127.0.0.1:1"}
        if "TZ" in os.environ:
            self.env["TZ"] = os.environ["TZ"]
        self.stderr_path = os.path.join(self.root, "stderr")
        self.process = None

    def start(self, *extra):
        self.stderr = open(self.stderr_path, "w")
        # No terminal at all: standard input is closed, output goes to files.
        self.process = subprocess.Popen(
            [self.binary, "--headless", "--data-dir", self.data, *extra], env=self.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.stderr)

    def wait_for_line(self, text, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.log():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError(f"never logged {text!r}:\n{self.log()}")

    def stop(self, sig, timeout=15):
        self.process.send_signal(sig)
        status = self.process.wait(timeout=timeout)
        self.stderr.close()
        return status

    def log(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def file(self, name):
        with open(os.path.join(self.data, name), encoding="utf-8") as f:
            return f.read()

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


# As scripts/setup unpacks it, else from PATH.
PROMTOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build-tools",
                        "promtool")
if not os.path.exists(PROMTOOL):
    PROMTOOL = shutil.which("promtool") or PROMTOOL


def promtool_check(text):
    result = subprocess.run([PROMTOOL, "check", "metrics"], input=text, capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def samples(text, name):
    """The values of metric `name` by host label."""
    out = {}
    for line in text.splitlines():
        m = re.match(name + r'\{host="((?:[^"\\]|\\.)*)".*\} (\S+)$', line)
        if m:
            out[m.group(1).replace('\\"', '"').replace("\\\\", "\\")] = float(m.group(2))
    return out


def scrape(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=5) as response:
        assert response.status == 200
        assert response.headers["Content-Type"].startswith("text/plain; version=0.0.4")
        return response.read().decode("utf-8")


def test_a_minute_headless_then_sigterm_leaves_every_file_whole(binary):
    port = free_port()
    hosts = [{"name": "127.0.0.1", "interval_m": 0, "group": "lab"},
             {"name": "down-gw", "interval_m": 0, "group": "lab"},
             {"name": HOSTILE, "interval_m": 0, "group": 'g"1', "alias": "a\\b"}]
    run = Run(binary, {"hosts": hosts, "timeout_ms": 1000, "graph_width": 20, "parallel": 2,
                       "log_keep_rows": 500, "metrics_listen": f"127.0.0.1:{port}"})
    try:
        run.start()
        run.wait_for_line("started headless: 3 hosts")
        assert f"metrics on http://127.0.0.1:{port}/metrics" in run.log(), run.log()
        # Scraped while it probes without a pause and compacts its log: every answer whole.
        deadline = time.time() + 60
        scrapes = 0
        while time.time() < deadline:
            body = scrape(port)
            scrapes += 1
            if scrapes % 10 == 1:
                promtool_check(body)
            time.sleep(1)
        probes = samples(body, "hostlark_host_probes_total")
        assert set(probes) == {"127.0.0.1", "down-gw", HOSTILE}, probes
        assert min(probes.values()) > 20, probes
        for path, method in (("/", "GET"), ("/metrics", "POST")):
            try:
                urllib.request.urlopen(urllib.request.Request(
                    f"http://127.0.0.1:{port}{path}", method=method, data=None), timeout=5)
                raise AssertionError(f"{method} {path} answered")
            except urllib.error.HTTPError as e:
                assert e.code == (404 if path == "/" else 405), (path, e.code)

        assert run.stop(signal.SIGTERM) == 0, run.log()
        lines = run.log().splitlines()
        assert "stopping (SIGTERM)" in lines[-2] and lines[-1].endswith("hostlark: stopped"), lines
        assert "\x1b" not in run.log()
        assert all(re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d hostlark: ", ln)
                   for ln in lines), lines

        # The log: its header and rows of four fields, each of a host of the list.
        with open(os.path.join(run.data, "uptime-log.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        assert rows[0] == ["Timestamp", "Host", "Status", "LatencyMs"], rows[0]
        assert 100 <= len(rows) - 1, len(rows)
        for row in rows[1:]:
            assert len(row) == 4 and row[1] in probes and row[2] in ("UP", "DOWN"), row
            assert (row[2] == "DOWN") == (row[1] == "down-gw"), row

        # The metrics file as the collector reads it, with the last outcomes in it, and the
        # hourly sums written at the stop: both count every outcome applied.
        text = open(run.metrics, encoding="utf-8").read()
        assert text.endswith("\n") and "\r" not in text
        promtool_check(text)
        final = samples(text, "hostlark_host_probes_total")
        failures = samples(text, "hostlark_host_probe_failures_total")
        assert failures["down-gw"] == final["down-gw"] and failures["127.0.0.1"] == 0, failures
        assert samples(text, "hostlark_host_up") == {"127.0.0.1": 1, HOSTILE: 1, "down-gw": 0}
        with open(os.path.join(run.data, "uptime-hours.csv"), newline="",
                  encoding="utf-8") as f:
            hours = list(csv.reader(f))
        assert hours[0][:3] == ["Hour", "Host", "Probes"], hours[0]
        summed = {}
        for row in hours[1:]:
            assert len(row) == 30, row
            summed[row[1]] = summed.get(row[1], 0) + int(row[2])
        assert summed == {name: int(n) for name, n in final.items()}, (summed, final)
    finally:
        run.close()


def test_a_second_program_is_refused_and_sigint_stops_it(binary):
    run = Run(binary, {"hosts": [{"name": "127.0.0.1", "interval_m": 1, "group": "lab"}],
                       "timeout_ms": 1000, "graph_width": 20})
    try:
        run.start()
        run.wait_for_line("started headless: 1 host")
        second = subprocess.run([binary, "--headless", "--data-dir", run.data], env=run.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=15)
        assert second.returncode == 1, second
        assert "is in use by another hostlark (process" in second.stderr, second.stderr
        assert run.stop(signal.SIGINT) == 0, run.log()
        assert "stopping (SIGINT)" in run.log(), run.log()
        assert run.process.stdout.read() == b""
    finally:
        run.close()


def promtool_missing():
    if os.path.exists(PROMTOOL):
        return None
    return "promtool is missing: scripts/setup unpacks it into build-tools/"


if __name__ == "__main__":
    sys.exit(harness.main(globals(), missing=promtool_missing))
