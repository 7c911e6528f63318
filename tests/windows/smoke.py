#!/usr/bin/env python3
"""Smoke test of hostlark.exe under wine, in tmux, with standard output piped through cat (wine's
console does not interpret escape sequences; through the pipe they reach tmux). The profile's
configuration lists only 127.0.0.1, probed at once, so the only ping goes to the loopback.

Usage: smoke.py HOSTLARK_EXE WINE_RUN WINEPREFIX
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

LOG_HEADER = "Timestamp,Host,Status,LatencyMs"
DATA_FILES = ("hostlark.portable", "moxlet.json", "hosts.csv", "uptime-log.csv")


def roaming_folder(prefix):
    users = os.path.join(prefix, "drive_c", "users")
    names = [n for n in os.listdir(users) if n != "Public"] if os.path.isdir(users) else []
    if len(names) != 1:
        raise AssertionError(f"cannot tell the wine user from {users}: {names}")
    return os.path.join(users, names[0], "AppData", "Roaming")


class Session:
    def __init__(self, run, output_filter):
        self.root = tempfile.mkdtemp(prefix="hostlark-smoke-")
        self.socket = os.path.join(self.root, "tmux.sock")
        self.stderr = os.path.join(self.root, "stderr")
        self.status = os.path.join(self.root, "status")
        # The filter reads from a process substitution, not a pipe, and the exit status goes to
        # a file: a process that wine starts on the side (its desktop, a service) may inherit
        # the program's output and hold the filter's input open long after the program ended,
        # and a pipeline would wait for it. The status written to the screen could also land
        # on the program's screen before the filter has passed on the bytes that leave it.
        command = (f"{run} 2>{shlex.quote(self.stderr)} > >({output_filter}); "
                   f"echo $? > {shlex.quote(self.status)}")
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "110", "-y", "32",
                  "bash", "-c", f"echo MARKER-BEFORE; {command}; sleep 600")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def wait_for(self, check, what, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if check():
                return
            time.sleep(0.2)
        errors = ""
        if os.path.exists(self.stderr):
            with open(self.stderr, encoding="utf-8", errors="replace") as f:
                errors = f.read()
        raise AssertionError(f"never saw {what}; the screen:\n{self.screen()}\n"
                             f"standard error:\n{errors}\nprocesses:\n{self.processes()}")

    def wait_for_text(self, text, timeout=60):
        self.wait_for(lambda: text in self.screen(), repr(text), timeout)

    def exit_status(self):
        try:
            with open(self.status, encoding="utf-8") as f:
                text = f.read()
        except FileNotFoundError:
            return None
        return int(text) if text.endswith("\n") else None

    def wait_for_exit(self, timeout):
        """The program's exit status, once it has ended and the terminal shows the shell's
        screen again."""
        self.wait_for(lambda: self.exit_status() is not None, "the program's end", timeout)
        self.wait_for(lambda: "hostlark ▌" not in self.screen(), "the screen given back", 10)
        return self.exit_status()

    def interrupt(self):
        """Ctrl+C, and another when the program has not ended 15 s after it: on a heavily loaded
        machine wine has now and then lost the interrupt (the program kept running, untouched),
        which a quiet machine never showed. The caller's wait for the end fails when the
        second is lost too."""
        self.tmux("send-keys", "-t", "0", "C-c")
        try:
            self.wait_for(lambda: self.exit_status() is not None, "the program's end", 15)
        except AssertionError as lost:
            print(f"smoke: the first Ctrl+C was lost, sending another\n{lost}", file=sys.stderr)
            self.tmux("send-keys", "-t", "0", "C-c")

    def processes(self):
        """What runs on the machine, for a failure's report: which process still holds what."""
        return subprocess.run(["ps", "-eo", "pid,ppid,pgid,etime,stat,args"],
                              capture_output=True, text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)


def main():
    exe, wine_run, prefix = sys.argv[1:4]
    if not os.path.isdir(os.path.join(prefix, "drive_c")):
        subprocess.run([wine_run, prefix, "wineboot", "--init"], check=True, capture_output=True)
    # wine's server ends a few seconds after its last program; a program that starts while it
    # goes finds no console ("Invalid handle") or loses it. One that stays up while the test
    # runs avoids that; it fails harmlessly when one already stays up.
    server_env = dict(os.environ, WINEPREFIX=prefix)
    started_server = subprocess.run(["wineserver", "-p"], env=server_env).returncode == 0
    try:
        check_command_line(exe, wine_run, prefix)
        run_sessions(exe, wine_run, prefix)
        check_reports(exe, wine_run, prefix)
        run_headless(exe, wine_run, prefix)
    finally:
        if started_server:
            subprocess.run(["wineserver", "-k"], env=server_env)
    print("smoke: 5 passed, 0 failed")


def run_exe(exe, wine_run, prefix, *args):
    """Runs the program without a terminal; its exit status and both outputs as bytes."""
    env = dict(os.environ, LANG="C.UTF-8")
    # Into files, not pipes: processes wine starts on the side (services, devices) inherit the
    # output and would hold a pipe open long after the program ended.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run([wine_run, prefix, exe, *args], env=env,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())


def check_command_line(exe, wine_run, prefix):
    """The version and a usage error reach pipes as UTF-8 lines, and an argument outside the
    ANSI code page arrives whole: the wide command line, not the C runtime's ANSI copy."""
    def run(*args):
        return run_exe(exe, wine_run, prefix, *args)

    shown = run("--version")
    assert shown.returncode == 0, shown
    assert re.fullmatch(rb"hostlark [0-9]+\.[0-9]+\.[0-9]+\r\n", shown.stdout), shown.stdout
    shown = run("--\u65e5\u672c-\u00e9")
    assert shown.returncode == 2, shown
    assert shown.stdout == b"", shown.stdout
    assert shown.stderr.decode("utf-8") == \
        "hostlark: unknown option '--\u65e5\u672c-\u00e9'\r\ntry 'hostlark --help'\r\n", \
        shown.stderr


def run_sessions(exe, wine_run, prefix):
    # Files beside the program would make it portable and keep its data there instead.
    beside = [f for f in DATA_FILES if os.path.exists(os.path.join(os.path.dirname(exe), f))]
    assert not beside, f"data files beside {exe}: {beside}"
    data = os.path.join(roaming_folder(prefix), "hostlark")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    config = {"hosts": [{"name": "127.0.0.1", "interval_m": 0, "group": "local", "alias": None}],
              "timeout_ms": 1000, "graph_width": 20}
    with open(os.path.join(data, "moxlet.json"), "w") as f:
        json.dump(config, f)
    log = os.path.join(data, "uptime-log.csv")
    # The release check at start goes through a proxy on a closed local port (wine's WinHTTP
    # takes it from http_proxy), so it never leaves the machine.
    closed = "http://127.0.0.1:9"
    run = (f"env http_proxy={closed} https_proxy={closed} "
           f"{shlex.quote(wine_run)} {shlex.quote(prefix)} {shlex.quote(exe)}")

    def log_rows():
        if not os.path.exists(log):
            return []
        with open(log, encoding="utf-8") as f:
            return f.read().splitlines()

    # q on the main screen ends the program with status 0.
    s = Session(run, "cat")
    try:
        s.wait_for_text("hostlark ▌")
        s.wait_for_text("127.0.0.1")
        s.wait_for(lambda: len(log_rows()) >= 2, "a row in uptime-log.csv", 60)
        rows = log_rows()
        assert rows[0] == LOG_HEADER, rows
        fields = rows[1].split(",")
        assert fields[1:3] == ["127.0.0.1", "UP"], rows
        s.wait_for_text("● UP")
        s.tmux("send-keys", "-t", "0", "q")
        assert s.wait_for_exit(timeout=30) == 0
        assert "MARKER-BEFORE" in s.screen()
    finally:
        s.close()

    # Ctrl+C reaches the program through wine's console control handler and ends it the
    # normal way, from any mode. The cat must outlive the interrupt that tmux sends the group.
    s = Session(run, "(trap '' INT; cat)")
    try:
        s.wait_for_text("hostlark ▌")
        s.tmux("send-keys", "-t", "0", "a")
        s.wait_for_text("Add host")
        s.interrupt()
        assert s.wait_for_exit(timeout=30) == 0
        assert "MARKER-BEFORE" in s.screen()
    finally:
        s.close()


def check_reports(exe, wine_run, prefix):
    """--report and --check of the profile's one host, 127.0.0.1, with Windows' own ping: the
    JSON and the plugin line reach a file whole, and the data directory gets no new file."""
    def run(*args):
        return run_exe(exe, wine_run, prefix, *args)

    data = os.path.join(roaming_folder(prefix), "hostlark")
    before = sorted(os.listdir(data))
    shown = run("--report", "--format", "json")
    assert shown.returncode == 0, shown
    report = json.loads(shown.stdout.decode("utf-8"))
    assert report["version"] == 1, report
    assert [(h["host"], h["state"]) for h in report["hosts"]] == [("127.0.0.1", "up")], report

    shown = run("--check", "127.0.0.1")
    assert shown.returncode == 0, shown
    assert re.fullmatch(rb"PING OK - 127\.0\.0\.1: rtt [0-9.]+ ms, loss 0% \| 'rtt'=[0-9.]+ms;"
                        rb"200;500;0 'loss'=0%;20;60;0;100\r\n", shown.stdout), shown.stdout
    shown = run("--check", "127.0.0.1", "-w", "fast")
    assert shown.returncode == 3, shown
    assert shown.stdout.startswith(b"PING UNKNOWN - --warning takes LAT,LOSS"), shown.stdout
    # On Windows ping reads "/" as an option too.
    shown = run("--check", "/?")
    assert shown.returncode == 3, shown
    assert shown.stdout == b"PING UNKNOWN - '/?' is never given to ping\r\n", shown.stdout
    assert sorted(os.listdir(data)) == before, (before, os.listdir(data))


def run_headless(exe, wine_run, prefix):
    """--headless probes, logs and writes the metrics file with the line ends the collector
    wants, and Ctrl+C (the console's control handler) stops it with status 0 and its lines."""
    data = os.path.join(roaming_folder(prefix), "hostlark")
    user = os.path.basename(os.path.dirname(os.path.dirname(roaming_folder(prefix))))
    metrics_file = f"C:\\users\\{user}\\AppData\\Roaming\\hostlark\\hostlark.prom"
    metrics = os.path.join(data, "hostlark.prom")
    with open(os.path.join(data, "moxlet.json")) as f:
        config = json.load(f)
    config["metrics_file"] = metrics_file
    with open(os.path.join(data, "moxlet.json"), "w") as f:
        json.dump(config, f)
    run = f"{shlex.quote(wine_run)} {shlex.quote(prefix)} {shlex.quote(exe)} --headless"
    s = Session(run, "(trap '' INT; cat)")
    try:
        def logged(text):
            return os.path.exists(s.stderr) and text in open(s.stderr, encoding="utf-8").read()
        s.wait_for(lambda: logged("started headless: 1 host"), "the start line", 60)
        s.wait_for(lambda: os.path.exists(metrics), "the metrics file", 60)
        s.interrupt()
        s.wait_for(lambda: s.exit_status() is not None, "the program's end", 30)
        assert s.exit_status() == 0, s.exit_status()
        errors = open(s.stderr, encoding="utf-8").read()
        assert "stopping (Ctrl+C)" in errors and errors.rstrip().endswith("stopped"), errors
        with open(metrics, "rb") as f:
            text = f.read()
        assert text.endswith(b"\n") and b"\r" not in text, text[-200:]
        assert b'hostlark_host_probes_total{host="127.0.0.1"' in text, text[:500]
    finally:
        s.close()


if __name__ == "__main__":
    main()
