#!/usr/bin/env python3
"""End-to-end tests: the real hostlark binary in tmux, with a fake `ping` first on PATH and a
temporary HOME, driven by send-keys and read back with capture-pane and the files it writes.

Usage: run_e2e.py PATH_TO_HOSTLARK
"""

import csv
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from siphash import probe_offset  # noqa: E402

FAKE_PING = r"""#!/bin/sh
# Answers for any host without sending anything: up with 12.3 ms, or down for the hosts
# listed in $FAKEPING_DOWN. Every call is recorded.
for a do host=$a; done
echo "$*" >> "$FAKEPING_CALLS"
for d in $FAKEPING_DOWN; do
  if [ "$d" = "$host" ]; then echo "Request timed out."; exit 1; fi
done
echo "PING $host ($host) 56(84) bytes of data."
echo "64 bytes from $host: icmp_seq=1 ttl=64 time=12.3 ms"
exit 0
"""

# Honours -c: of each run's echoes it answers all but the second, at 11, 13, 14, ... ms, and
# says what it sent and got as iputils does.
LOSSY_PING = r"""#!/bin/sh
count=1
prev=
for a do
  if [ "$prev" = "-c" ]; then count=$a; fi
  prev=$a
  host=$a
done
echo "$*" >> "$FAKEPING_CALLS"
echo "PING $host ($host) 56(84) bytes of data."
i=1
got=0
while [ "$i" -le "$count" ]; do
  if [ "$i" -ne 2 ]; then
    echo "64 bytes from $host: icmp_seq=$i ttl=64 time=1$i.0 ms"
    got=$((got + 1))
  fi
  i=$((i + 1))
done
echo ""
echo "--- $host ping statistics ---"
echo "$count packets transmitted, $got received"
exit 0
"""


def names_with_offset_zero(prefix, count):
    """Host names whose first probe comes right at start-up (interval of one minute)."""
    out = []
    i = 0
    while len(out) < count:
        name = f"{prefix}{i}"
        if probe_offset(name, 60) == 0:
            out.append(name)
        i += 1
    return out


class Session:
    """One tmux server with one shell in a 120x40 window and a private HOME."""

    def __init__(self, binary, config=None, down=(), cols=120, rows=40, extra_env=None,
                 ping_script=FAKE_PING):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="hostlark-e2e-")
        self.home = os.path.join(self.root, "home")
        self.data = os.path.join(self.home, ".config", "hostlark")
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        os.makedirs(self.home)
        ping = os.path.join(self.bin, "ping")
        with open(ping, "w") as f:
            f.write(ping_script)
        os.chmod(ping, 0o755)
        self.calls = os.path.join(self.root, "ping-calls")
        if config is not None:
            os.makedirs(self.data)
            with open(os.path.join(self.data, "moxlet.json"), "w") as f:
                json.dump(config, f)
        self.socket = os.path.join(self.root, "tmux.sock")
        env = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "PATH": self.bin + ":/usr/bin:/bin",
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "PS1": "$ ",
            "FAKEPING_DOWN": " ".join(down),
            "FAKEPING_CALLS": self.calls,
            # The release check asks GitHub through the proxy the environment names; a closed
            # local port keeps every test on this machine.
            "https_proxy": "http://127.0.0.1:1",
            **(extra_env or {}),
        }
        if "TZ" in os.environ:
            env["TZ"] = os.environ["TZ"]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows),
                  "env", "-i", *[f"{k}={v}" for k, v in env.items()], "sh")
        self.tmux("set-option", "-g", "status", "off")
        self.wait_for("$")

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=check,
                              capture_output=True, text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "0", "-x", str(cols), "-y", str(rows))

    def screen_with_escapes(self):
        """The pane with the escape sequences that tmux keeps for its cells' colours and
        attributes (tmux writes them anew, one per change, in the forms it was sent)."""
        return self.tmux("capture-pane", "-e", "-p", "-t", "0")

    def send(self, *keys):
        for k in keys:
            self.tmux("send-keys", "-t", "0", k)
            time.sleep(0.08)

    def type(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)
        time.sleep(0.15)

    def run_line(self, line):
        self.type(line)
        self.send("Enter")

    def wait_for(self, text, timeout=10.0, absent=False):
        deadline = time.time() + timeout
        while time.time() < deadline:
            shown = self.screen()
            if (text in shown) != absent:
                return shown
            time.sleep(0.1)
        raise AssertionError(f"{'still' if absent else 'never'} saw {text!r} on screen:\n"
                             + self.screen())

    def start(self, *args):
        """Runs the program and returns the screen once it shows the program's first frame
        (its key bar on the alternate screen) or the program has ended. The command line
        itself names hostlark, so its echo says nothing of the program; a slow start (a
        sanitizer build on a busy machine) must not be read as a blank screen."""
        command = " ".join([self.binary, *args])
        self.run_line("echo MARKER-BEFORE; " + command + '; echo "EXIT=$?"')
        deadline = time.time() + 15
        while time.time() < deadline:
            shown = self.screen()
            # The echoed command line holds "EXIT=" too, but not at the start of a line.
            if any(line.startswith("EXIT=") for line in shown.splitlines()):
                return shown
            alternate = self.tmux("display-message", "-p", "-t", "0", "#{alternate_on}").strip()
            if alternate == "1" and "quit" in shown:
                return shown
            time.sleep(0.05)
        return self.wait_for("hostlark")

    def program_pid(self):
        shell = self.tmux("list-panes", "-F", "#{pane_pid}").strip()
        out = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout
        pids = [int(p) for p in out.split()]
        assert pids, "hostlark is not running"
        return pids[0]

    def file(self, name):
        with open(os.path.join(self.data, name), encoding="utf-8") as f:
            return f.read()

    def config(self):
        return json.loads(self.file("moxlet.json"))

    def check_cooked_mode(self):
        """The shell's tty has echo and line editing on, as stty reports them."""
        self.stty_runs = getattr(self, "stty_runs", 0) + 1
        marker = f"STTY-DONE-{self.stty_runs}"
        # The quotes keep the typed command line from showing the marker itself.
        self.run_line("stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon -e -echo -e -icanon"
                      f" | tr '\\n' ' '; echo 'STTY'-DONE-{self.stty_runs}")
        shown = self.wait_for(marker, timeout=5)
        line = [ln for ln in shown.splitlines() if ln.endswith(marker)][-1]
        modes = line.split()[:-1]
        assert sorted(modes) == ["echo", "icanon"], "terminal still raw: " + line

    def check_terminal_restored(self, exit_status):
        """The shell is back after the program ended with `exit_status` (None: a job that
        was continued with fg, whose status the shell does not echo)."""
        if exit_status is None:
            self.wait_for("hostlark ▌", absent=True)
            shown = self.screen()
        else:
            shown = self.wait_for(f"EXIT={exit_status}")
        assert "MARKER-BEFORE" in shown, "the shell's screen did not come back:\n" + shown
        self.check_cooked_mode()
        self.type("echo typed-back")
        self.wait_for("echo typed-back")  # the tty echoes what is typed again
        self.send("Enter")

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.root, ignore_errors=True)


def host(name, interval=1, group="lab", alias=None):
    h = {"name": name, "interval_m": interval, "group": group}
    if alias is not None:
        h["alias"] = alias
    return h


def config_of(*hosts):
    return {"hosts": list(hosts), "timeout_ms": 1000, "graph_width": 20}


# ---------------------------------------------------------------------------------------------

def test_first_start_shows_defaults_and_creates_the_log(binary):
    s = Session(binary, cols=200)  # the whole key bar fits
    try:
        shown = s.start()
        for text in ("8.8.8.8", "Google", "1.1.1.1", "192.168.1.1", "stats", "btop",
                     "0 up", "4 hosts", "[a] add", "[q] quit"):
            assert text in shown, f"{text!r} missing:\n{shown}"
        # Before its first probe a host is pending, neither up nor down.
        assert "0 down   ○ 4 pending" in shown, shown
        row = next(ln for ln in shown.splitlines() if "8.8.8.8" in ln)
        assert "○ WAIT" in row and "DOWN" not in row, row
        assert s.file("uptime-log.csv") == "Timestamp,Host,Status,LatencyMs\n"
        assert not os.path.exists(os.path.join(s.data, "moxlet.json"))
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_probe_outcomes_reach_table_and_log(binary):
    up_name, = names_with_offset_zero("up", 1)
    down_name, = names_with_offset_zero("down", 1)
    s = Session(binary, config_of(host(up_name), host(down_name, alias="Downer")),
                down=[down_name])
    try:
        s.start()
        shown = s.wait_for("12 ms", timeout=10)
        up_line = next(ln for ln in shown.splitlines() if up_name in ln)
        assert "UP" in up_line and "100.0%" in up_line, up_line
        shown = s.wait_for("1 up", timeout=5)
        down_line = next(ln for ln in shown.splitlines() if "Downer" in ln)
        assert "DOWN" in down_line and down_name in down_line, down_line
        deadline = time.time() + 5
        while time.time() < deadline:
            rows = s.file("uptime-log.csv").splitlines()
            if any(r.endswith(f",{down_name},DOWN,") for r in rows):
                break
            time.sleep(0.1)
        assert rows[0] == "Timestamp,Host,Status,LatencyMs"
        assert any(r.endswith(f",{up_name},UP,12") for r in rows), rows
        assert any(r.endswith(f",{down_name},DOWN,") for r in rows), rows
        calls = open(s.calls).read().splitlines()
        assert f"-n -c 1 -W 1.000 -- {up_name}" in calls, calls
        s.send("C-c")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_echoes_that_go_missing_show_as_loss(binary):
    """Four echoes a probe, of which the fake ping answers three: the Loss column, the warn
    mark in the graph, the row's echo fields, the latency figures under j and the history
    view's loss, p95 and jitter."""
    name, = names_with_offset_zero("lossy", 1)
    config = config_of(host(name))
    config["echoes"] = 4
    s = Session(binary, config, ping_script=LOSSY_PING, extra_env={"COLORTERM": "truecolor"})
    try:
        s.start()
        shown = s.wait_for("25%", timeout=10)
        heading = next(ln for ln in shown.splitlines() if "Latency" in ln)
        assert re.search(r"Latency +Loss +Int", heading), heading
        row = next(ln for ln in shown.splitlines() if name in ln)
        assert re.search(r"UP +13 ms +25% +1m", row), row
        # btop's warn, #e0a84e, on the graph's mark.
        painted = next(ln for ln in s.screen_with_escapes().splitlines() if name in ln)
        assert re.search(r"\x1b\[[0-9;]*38;2;224;168;78[0-9;]*m■", painted), repr(painted)

        calls = open(s.calls).read().splitlines()
        assert f"-n -c 4 -i 0.2 -W 1.000 -- {name}" in calls, calls
        rows = s.file("uptime-log.csv").splitlines()
        assert rows[0] == "Timestamp,Host,Status,LatencyMs", rows
        assert rows[1].endswith(f",{name},UP,13,4,3,1.5"), rows

        s.send("j")
        shown = s.wait_for("Med · p95")
        assert "13 · 13 ms" in shown, shown
        s.send("j")
        shown = s.wait_for("Jit · σ")
        assert "1.5 · — ms" in shown, shown
        s.send("h")
        shown = s.wait_for("loss: 25.0%")
        assert "loss: 25.0%   p95: 13 ms   jitter: 1.5 ms" in shown, shown
        s.send("Escape")
        s.wait_for("loss: 25.0%", absent=True)
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_add_edit_delete_through_keys(binary):
    s = Session(binary, config_of(host("first.example", 3, "wan")))
    try:
        s.start()
        s.send("a")
        s.wait_for("Add host")
        # An Enter the form cannot take keeps it open and says why.
        s.send("Enter")
        s.wait_for("name is empty")
        s.type("first.example")
        s.send("Enter")
        s.wait_for("a host named first.example exists")
        for _ in "first.example":
            s.send("BSpace")
        s.type("new.example")
        s.send("Tab")
        s.type("abc")
        s.send("Enter")
        s.wait_for("interval must be a whole number")
        assert "Add host" in s.screen()
        s.send("BSpace", "BSpace", "BSpace")
        s.type("5")
        s.send("Tab")
        s.type("lab")
        s.send("Tab")
        s.type("New One")
        s.send("Enter")
        s.wait_for("New One")
        hosts = s.config()["hosts"]
        assert hosts[1] == {"name": "new.example", "interval_m": 5, "group": "lab",
                            "alias": "New One"}, hosts
        assert s.file("hosts.csv").splitlines()[2] == "new.example,5,lab,New One"

        s.send("Down", "e")
        s.wait_for("Edit host")
        s.send("Tab", "BSpace")
        s.type("7")
        s.send("Enter")
        s.wait_for("Edit host", absent=True)
        deadline = time.time() + 3
        while s.config()["hosts"][1]["interval_m"] != 7 and time.time() < deadline:
            time.sleep(0.1)
        assert s.config()["hosts"][1]["interval_m"] == 7, s.config()

        s.send("d")
        s.wait_for("Delete this host?")
        s.send("y")
        s.wait_for("New One", absent=True)
        assert [h["name"] for h in s.config()["hosts"]] == ["first.example"]
        raw = s.file("moxlet.json")
        assert not raw.endswith("\n") and raw.startswith('{\n  "hosts": [\n'), raw
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def sgr_forms(text):
    """How the colours of the SGR sequences in `text` were given: "24bit" (38;2 / 48;2),
    "256" (38;5 / 48;5), "16" (30-37, 40-47, 90-97, 100-107), and "reverse" and "underline"
    for the attributes; parameter by parameter, as "38;5;238;22" holds the text "38;2"."""
    forms = set()
    for params in re.findall(r"\x1b\[([0-9;]*)m", text):
        values = [int(p) if p else 0 for p in params.split(";")]
        i = 0
        while i < len(values):
            p = values[i]
            if p in (38, 48) and i + 1 < len(values):
                forms.add({2: "24bit", 5: "256"}.get(values[i + 1], "other"))
                i += 5 if values[i + 1] == 2 else 3
                continue
            if 30 <= p <= 37 or 40 <= p <= 47 or 90 <= p <= 97 or 100 <= p <= 107:
                forms.add("16")
            elif p == 7:
                forms.add("reverse")
            elif p == 4:
                forms.add("underline")
            i += 1
    return forms


def test_colours_follow_the_terminal(binary):
    """TERM and NO_COLOR decide how colours are sent, unless the configuration's "colors" does;
    COLORTERM is unset in every session but one. The first host is selected, and without colour
    its row is shown in reverse video."""
    cases = [
        ({}, None, {"256"}, ()),
        ({"TERM": "xterm"}, None, {"16"}, ()),
        ({"COLORTERM": "truecolor"}, None, {"24bit"}, ()),
        ({"NO_COLOR": "1"}, None, {"reverse", "underline"}, ()),
        ({"NO_COLOR": "1"}, "16", {"16"}, ()),
        ({}, "24bit", {"24bit"}, ()),
        ({}, "sepia", {"256"}, ()),
        # The command line wins over the configuration, which wins over the terminal.
        ({}, "24bit", {"16"}, ("--colors", "16")),
        ({"COLORTERM": "truecolor"}, None, {"reverse", "underline"}, ("--colors=none",)),
    ]
    up_name, = names_with_offset_zero("up", 1)
    down_name, = names_with_offset_zero("down", 1)
    for extra, colors, expected, args in cases:
        config = config_of(host(up_name), host(down_name))
        if colors is not None:
            config["colors"] = colors
        s = Session(binary, config, down=(down_name,), extra_env=extra, cols=160)
        try:
            s.start(*args)
            shown = s.wait_for("1 down")
            what = (extra, colors, args)
            forms = sgr_forms(s.screen_with_escapes())
            assert forms & {"24bit", "256", "16", "other"} == expected - {"reverse", "underline"}, \
                (what, forms)
            assert forms & {"reverse", "underline"} == expected & {"reverse", "underline"}, \
                (what, forms)
            if "reverse" in expected:
                row = next(ln for ln in s.screen_with_escapes().splitlines() if up_name in ln)
                assert "\x1b[7m" in row.split(up_name)[0], repr(row)
            if colors == "sepia":
                assert 'moxlet.json: colors "sepia" is not one of auto, 24bit, 256, 16, none' \
                    in shown, shown
            s.send("q")
            s.check_terminal_restored(0)
        finally:
            s.close()


def test_a_terminal_that_cannot_move_the_cursor_is_refused(binary):
    s = Session(binary)
    try:
        for command, reason in (("TERM=dumb " + binary, "TERM is dumb"),
                                ("env -u TERM " + binary, "TERM is not set")):
            s.run_line("clear; " + command + '; echo "EXIT=$?"')
            shown = s.wait_for("EXIT=")
            assert "Error: hostlark needs a terminal that can move the cursor; " + reason \
                in shown, shown
            assert "EXIT=1" in shown, shown
        # Refused before anything: not even the data directory was made.
        assert not os.path.exists(s.data), os.listdir(s.home)
    finally:
        s.close()


def test_sorting_grouping_and_themes(binary):
    s = Session(binary, config_of(host("zulu.example", 1, "wan"), host("alpha.example", 1, "lab")),
                cols=200)
    try:
        s.start()
        # The command line names the program too: wait for the table itself.
        s.wait_for("zulu.example")
        shown = s.wait_for("alpha.example")
        lines = shown.splitlines()
        assert [i for i, l in enumerate(lines) if "zulu.example" in l][0] < \
            [i for i, l in enumerate(lines) if "alpha.example" in l][0]
        s.send("s")
        s.wait_for("Sort hosts")
        s.send("4")
        shown = s.wait_for("sort: name")
        lines = shown.splitlines()
        assert [i for i, l in enumerate(lines) if "alpha.example" in l][0] < \
            [i for i, l in enumerate(lines) if "zulu.example" in l][0]
        s.send("g")
        shown = s.wait_for("── lab ──")
        assert "── wan ──" in shown
        for name in ("dracula", "nord", "gruvbox-dark", "btop"):
            s.send("t")
            s.wait_for(name)
        s.send("Q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_sigterm_restores_the_terminal(binary):
    s = Session(binary, config_of(host("one.example")))
    try:
        s.start()
        os.kill(s.program_pid(), signal.SIGTERM)
        s.check_terminal_restored(128 + signal.SIGTERM)
    finally:
        s.close()


def test_a_start_that_fails_in_raw_mode_gives_the_terminal_back(binary):
    """Too few file descriptors to watch the terminal size: the start fails after raw mode
    was entered, and sh, unlike bash, repairs nothing after it. Five leave one for reading the
    configuration, which comes before the terminal, and none for the size watch's pipe."""
    s = Session(binary, config_of(host("one.example")))
    try:
        s.run_line("echo MARKER-BEFORE; (ulimit -n 5; exec " + s.binary + '); echo "EXIT=$?"')
        shown = s.wait_for("EXIT=1")
        assert "Error: failed to watch the terminal size: Too many open files" in shown, shown
        s.check_terminal_restored(1)
    finally:
        s.close()


def test_an_output_reader_that_goes_away_leaves_the_terminal_cooked(binary):
    """hostlark | head: the reader leaves after the first bytes, and the next frame meets a
    closed pipe. The program must end with an error, not die of SIGPIPE with the terminal
    raw. (head's output goes nowhere: it would be the program's escape sequences.)"""
    s = Session(binary, config_of(host("one.example")))
    try:
        s.run_line("echo MARKER-BEFORE; " + s.binary + ' | head -c 300 >/dev/null; echo "EXIT=$?"')
        shown = s.wait_for("EXIT=0")
        assert "Error: failed to write to the terminal: Broken pipe" in shown, shown
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_stop_and_continue_give_the_terminal_back_and_take_it_again(binary):
    s = Session(binary, config_of(host("one.example")))
    try:
        s.start()
        os.kill(s.program_pid(), signal.SIGTSTP)
        s.wait_for("MARKER-BEFORE")  # the shell's screen is back while the program is stopped
        s.check_cooked_mode()
        s.run_line("fg")
        s.wait_for("one.example")
        s.send("t")
        s.wait_for("dracula")  # keys reach the program again: raw mode is back
        s.send("q")
        s.check_terminal_restored(None)
    finally:
        s.close()


def test_odd_data_files_neither_hang_nor_stay(binary):
    """A FIFO as the configuration once left a blank screen forever; stale temporary files
    of a run that died between writing and renaming are removed at start-up."""
    s = Session(binary)
    try:
        os.makedirs(s.data)
        os.mkfifo(os.path.join(s.data, "moxlet.json"))
        stale = os.path.join(s.data, "uptime-log.csv.tmp-a1B2c3")
        with open(stale, "w") as f:
            f.write("left by a crash")
        shown = s.start()
        assert "4 hosts" in shown, shown
        assert not os.path.exists(stale)
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_a_name_given_twice_is_probed_as_one_host(binary):
    """The second of two hosts with one name was due at every pass of the worker."""
    name, = names_with_offset_zero("twice", 1)
    s = Session(binary, config_of(host(name, 1), host(name, 5, "other")))
    try:
        shown = s.start()
        s.wait_for("1 up")
        time.sleep(2)
        calls = open(s.calls).read().splitlines()
        assert len(calls) == 1, calls
        assert "1 host " in shown, shown
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_a_failed_save_says_so_and_start_up_errors_name_the_file(binary):
    s = Session(binary, config_of(host("one.example")))
    try:
        s.start()
        os.remove(os.path.join(s.data, "moxlet.json"))
        os.mkdir(os.path.join(s.data, "moxlet.json"))  # cannot be replaced by a file
        s.send("a")
        s.wait_for("Add host")
        s.type("new.example")
        s.send("Enter")
        s.wait_for("changes not saved: moxlet.json: Is a directory")
        s.send("q")
        s.check_terminal_restored(0)

        os.rmdir(os.path.join(s.data, "moxlet.json"))
        log = os.path.join(s.data, "uptime-log.csv")
        os.remove(log)
        os.mkdir(log)
        s.run_line(s.binary + '; echo "EXIT=$?"')
        shown = s.wait_for("EXIT=1")
        assert f"Error: {log}: Is a directory" in shown, shown
    finally:
        s.close()


def test_an_unreadable_configuration_is_said_and_kept(binary):
    """A trailing comma once turned the user's list into the built-in one, and the first save
    wrote over the file."""
    s = Session(binary)
    try:
        os.makedirs(s.data)
        broken = '{"hosts": [{"name": "lan.example", "interval_m": 1, "group": "lab"},],\n' \
                 ' "timeout_ms": 1000, "graph_width": 20}'
        with open(os.path.join(s.data, "moxlet.json"), "w") as f:
            f.write(broken)
        with open(os.path.join(s.data, "hosts.csv"), "w") as f:
            f.write("name,interval_m,group,alias\nlan.example,1,lab,Printer\n")
        shown = s.start()
        shown = s.wait_for("Configuration not loaded")
        assert "moxlet.json: line 1, column" in shown, shown
        assert "Printer" in shown and "8.8.8.8" not in shown, shown
        s.send("Escape")
        s.wait_for("Configuration not loaded", absent=True)
        s.wait_for("moxlet.json not loaded, hosts.csv shown: line 1, column")
        s.send("a")
        s.wait_for("Add host")
        s.type("new.example")
        s.send("Enter")
        s.wait_for("moxlet.json could not be read and is kept as moxlet.json.broken-")
        kept = [n for n in os.listdir(s.data) if n.startswith("moxlet.json.broken-")]
        assert len(kept) == 1, os.listdir(s.data)
        assert s.file(kept[0]) == broken
        assert [h["name"] for h in s.config()["hosts"]] == ["lan.example", "new.example"]
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_a_second_program_on_the_same_data_directory_stops(binary):
    s = Session(binary, config_of(host("one.example")))
    try:
        s.start()
        pid = s.program_pid()
        second = subprocess.run([binary], env={"HOME": s.home, "PATH": s.bin + ":/usr/bin:/bin",
                                               "XDG_CONFIG_HOME": os.path.join(s.home, ".config"),
                                               "TERM": "xterm-256color"},
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        assert second.returncode == 1, second
        assert second.stdout == "", second.stdout
        assert f"is in use by another hostlark (process {pid})" in second.stderr, second.stderr
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_an_import_says_what_it_did(binary):
    s = Session(binary, config_of(host("known.example", 3, "wan", alias="Known")), cols=160)
    try:
        s.start()
        # A spreadsheet's file: semicolons, a header in its own order, one row left out.
        path = os.path.join(s.root, "sheet.csv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("Alias;Host;Interval\nLab box;lab.example;4\nKnown;known.example;\nBad;bad.example;x\n")
        s.send("i")
        s.wait_for("Import")
        for _ in range(300):
            s.send("BSpace")
        s.type(path)
        s.send("Enter")
        shown = s.wait_for("1 added, 1 updated, 0 unchanged, 1 skipped")
        assert "line 4: interval must be a" in shown, shown  # the box wraps the rest
        hosts = s.config()["hosts"]
        assert hosts[0] == {"name": "known.example", "interval_m": 2, "group": "wan",
                            "alias": "Known"}, hosts
        assert hosts[1]["name"] == "lab.example" and hosts[1]["alias"] == "Lab box", hosts
        s.send("Escape")
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def selected_host(s):
    """The selected host's name, read from the edit form, which is then closed."""
    s.send("e")
    shown = s.wait_for("Edit host")
    s.send("Escape")
    s.wait_for("Edit host", absent=True)
    line = next(ln for ln in shown.splitlines() if "host (IP/name)" in ln)
    return line.split("host (IP/name)")[1].strip(" │")


def test_help_paging_search_and_suspend(binary):
    """The keys a user of other terminal tools reaches for: ? opens the key list, PgDn/End/Home
    move by pages and to the ends, / filters as it is typed, Ctrl+Z hands the shell back until
    fg."""
    names = [f"node{i}" for i in range(1, 31)]
    s = Session(binary, config_of(*(host(n, 60) for n in names)), cols=100, rows=24)

    try:
        s.start()
        s.wait_for("node1 ")
        s.send("?")
        shown = s.wait_for("this help (also F1)")
        assert "Main screen" in shown and "add a host" in shown, shown
        s.send("End")
        s.wait_for("hostlark 0.")
        s.send("q")
        s.wait_for("this help", absent=True)

        assert selected_host(s) == "node1"
        s.send("PageDown")
        page = selected_host(s)
        assert page not in ("node1", "node2"), page
        s.send("End")
        assert selected_host(s) == "node30"
        s.send("Home")
        assert selected_host(s) == "node1"

        s.send("/")
        s.type("DE2")
        shown = s.wait_for("11 of 30 hosts")
        assert "node3 " not in shown and "node29" in shown, shown
        s.send("Enter")
        s.wait_for("/DE2")
        s.send("Escape")
        s.wait_for("·  30 hosts")

        s.send("C-z")
        s.wait_for("MARKER-BEFORE")  # the shell's screen is back while the program is stopped
        s.check_cooked_mode()
        s.run_line("fg")
        s.wait_for("node1 ")
        s.send("t")
        s.wait_for("dracula")  # keys reach the program again: raw mode is back
        s.send("q")
        s.check_terminal_restored(None)
    finally:
        s.close()


def test_the_mouse_selects_scrolls_and_clicks_hints(binary):
    """With mouse reports on, the SGR reports a terminal sends for clicks and the wheel select
    rows, open the history on a double click and act as the key of the hint under them; the
    reports end when the program does, and the "mouse" setting keeps them off."""
    names = [f"node{i}" for i in range(1, 31)]
    s = Session(binary, config_of(*(host(n, 60) for n in names)), cols=100, rows=24)

    def flags():
        return s.tmux("display-message", "-p", "-t", "0",
                      "#{mouse_standard_flag}#{mouse_sgr_flag}").strip()

    def place(text):
        """Column and row (from 0) where `text` starts on screen."""
        for y, line in enumerate(s.screen().splitlines()):
            if text in line:
                return line.index(text), y
        raise AssertionError(f"no {text!r} on screen:\n" + s.screen())

    def report(button, x, y, release=False):
        s.tmux("send-keys", "-t", "0", "-l", f"\x1b[<{button};{x + 1};{y + 1}{'m' if release else 'M'}")

    def click(text, double=False):
        x, y = place(text)
        for _ in range(2 if double else 1):
            report(0, x, y)
            report(0, x, y, release=True)
        time.sleep(0.2)

    try:
        s.start()
        s.wait_for("node1 ")
        assert flags() == "11", flags()
        click("node3 ")
        assert selected_host(s) == "node3"
        x, y = place("node3 ")
        report(65, x, y)  # the wheel, down two steps of three rows
        report(65, x, y)
        time.sleep(0.2)
        assert selected_host(s) == "node9"
        click("node5 ", double=True)
        s.wait_for("[←/→] range")
        s.send("Escape")
        s.wait_for("[←/→] range", absent=True)
        click("[?] help")
        s.wait_for("this help (also F1)")
        x, y = place("this help (also F1)")
        for _ in range(30):  # the wheel scrolls the help to its end
            report(65, x, y)
        s.wait_for("Shift+drag")
        click("[Esc] close")
        s.wait_for("Shift+drag", absent=True)
        # The press alone: the program has ended, and reports with it, before a release.
        x, y = place("[q] quit")
        report(0, x, y)
        s.wait_for("EXIT=0")
        assert flags() == "00", flags()
        s.check_terminal_restored(0)
    finally:
        s.close()

    off = config_of(host("node1", 60))
    off["mouse"] = False
    s = Session(binary, off, cols=100, rows=24)
    try:
        s.start()
        s.wait_for("node1 ")
        assert flags() == "00", flags()
        s.send("?")
        s.wait_for("this help (also F1)")
        s.send("End")
        s.wait_for('Mouse (off: "mouse": false')
        s.send("Escape")
        s.send("q")
        s.wait_for("EXIT=0")
    finally:
        s.close()


def test_the_view_is_kept_between_runs(binary):
    """Theme, sort and grouping come back at the next start; a run that changes nothing leaves
    the configuration file as it was, byte for byte."""
    s = Session(binary, config_of(host("zulu.example", 1, "wan"), host("alpha.example", 1, "lab")),
                cols=200)
    def fresh_shell():
        s.run_line("clear")
        s.wait_for("EXIT=", absent=True)

    try:
        path = os.path.join(s.data, "moxlet.json")
        before = open(path, "rb").read()
        s.start()
        s.wait_for("alpha.example")
        s.send("q")
        s.check_terminal_restored(0)
        assert open(path, "rb").read() == before, "a run that changed nothing rewrote the file"

        fresh_shell()
        s.start()
        s.wait_for("alpha.example")
        s.send("t")
        s.wait_for("dracula")
        s.send("s", "4", "g")
        s.wait_for("sort: name  grouped")
        s.send("q")
        s.check_terminal_restored(0)
        view = s.config()["view"]
        assert view["theme"] == "dracula" and view["sort"] == "name" and view["grouped"], view

        fresh_shell()
        s.start()
        shown = s.wait_for("sort: name  grouped")
        assert "dracula" in shown and "── lab ──" in shown, shown
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_the_screen_fits_small_terminals(binary):
    """Resized down, the screen gives the host table its rows first and lets columns leave
    whole rather than be cut; below 30x8 only a notice shows, keys still work, and a larger
    window brings the screen back."""
    names = names_with_offset_zero("small", 3)
    s = Session(binary, config_of(*(host(n, alias=f"box-{i}") for i, n in enumerate(names))))

    def table(heading, timeout=10.0):
        """The screen once the table's heading row reads `heading` and the three hosts show
        (a capture may land in the middle of a frame), with the host rows."""
        deadline = time.time() + timeout
        while True:
            shown = s.screen()
            lines = shown.splitlines()
            words = [ln.strip("│ ").split() for ln in lines if "│Host " in ln]
            hosts = [ln for ln in lines if "box-" in ln]
            if words == [heading] and len(hosts) == 3 and all("● UP" in h for h in hosts):
                return shown, hosts
            if time.time() > deadline:
                raise AssertionError(f"never saw the headings {heading}:\n{shown}")
            time.sleep(0.1)

    try:
        s.start()
        s.wait_for("3 up")
        shown, _ = table(["Host", "IP", "Status", "Latency", "Int", "Uptime", "Group", "History"])
        assert "((•O•))" in shown, shown

        s.resize(80, 24)
        shown, hosts = table(["Host", "Status", "Latency", "Int", "Uptime", "Group", "History"])
        assert "((•O•))" not in shown and "▐ hostlark ▌" in shown, shown
        assert all(len(ln) <= 80 for ln in shown.splitlines()), shown
        for row in hosts:
            assert "12 ms" in row and "1m" in row and "lab" in row and "■" in row, row
        assert not any(n in shown for n in names), "no address column at 80 columns:\n" + shown

        s.resize(40, 10)
        # The 80-column frame cut at 40 columns has the same headings: wait for the redraw,
        # whose first line is the figures, unframed.
        deadline = time.time() + 10
        while True:
            shown, _ = table(["Host", "Status", "Latency"])
            if shown.splitlines()[0].startswith("● 3 up"):
                break
            assert time.time() < deadline, "the figures, unframed:\n" + shown
            time.sleep(0.1)
        assert all(len(ln) <= 40 for ln in shown.splitlines()), shown

        s.resize(20, 6)
        shown = s.wait_for("need 30x8, have 20x6")
        assert "terminal too small" in shown, shown
        assert "box-" not in shown and "Host" not in shown, shown
        # Keys still reach the program: the theme changes while only the notice shows.
        s.send("t")
        time.sleep(0.3)
        assert "terminal too small" in s.screen()

        s.resize(120, 40)
        shown = s.wait_for("dracula")
        table(["Host", "IP", "Status", "Latency", "Int", "Uptime", "Group", "History"])
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def project_version():
    cmake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(cmake) as f:
        match = re.search(r"project\(hostlark VERSION ([0-9.]+)", f.read())
    assert match, "no version in CMakeLists.txt"
    return match.group(1)


def test_the_command_line_is_answered_before_anything_is_touched(binary):
    """Help, version and usage errors print and end without a terminal, and leave the data
    directory as it was: no lock, no clean-up of a crashed run's temporary file."""
    root = tempfile.mkdtemp(prefix="hostlark-e2e-")
    try:
        home = os.path.join(root, "home")
        data = os.path.join(home, ".config", "hostlark")
        os.makedirs(data)
        stale = os.path.join(data, "uptime-log.csv.tmp-a1B2c3")
        with open(stale, "w") as f:
            f.write("left by a crash")
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
               "https_proxy": "http://127.0.0.1:1"}

        def run(*args):
            return subprocess.run([binary, *args], env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=10)

        hint = "try 'hostlark --help'\n"
        shown = run("--help")
        assert (shown.returncode, shown.stderr) == (0, ""), shown
        assert shown.stdout.startswith("Usage: hostlark [OPTION]...\n"), shown.stdout
        for option in ("-h, --help", "-V, --version", "--data-dir DIR", "--config FILE",
                       "--no-update-check", "--colors MODE"):
            assert option in shown.stdout, f"{option!r} missing:\n{shown.stdout}"
        assert f"\n  {data}\n" in shown.stdout, shown.stdout
        for args in (["--version"], ["-V"]):
            shown = run(*args)
            assert (shown.returncode, shown.stdout, shown.stderr) == \
                (0, f"hostlark {project_version()}\n", ""), (args, shown)
        for args, line in (
                (["--bogus"], "hostlark: unknown option '--bogus'\n"),
                (["--colors", "purple"],
                 "hostlark: --colors takes auto, 24bit, 256, 16 or none\n"),
                (["--data-dir"], "hostlark: option '--data-dir' needs a value\n"),
                (["stray"], "hostlark: unexpected argument 'stray'\n")):
            shown = run(*args)
            assert (shown.returncode, shown.stdout, shown.stderr) == (2, "", line + hint), \
                (args, shown)
        assert sorted(os.listdir(data)) == ["uptime-log.csv.tmp-a1B2c3"], os.listdir(data)
        assert os.listdir(os.path.join(home, ".config")) == ["hostlark"]
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_data_dir_and_config_options_move_the_files(binary):
    """--data-dir (relative: from the current directory) holds every file, the default
    directory stays untouched; --config moves the configuration alone."""
    s = Session(binary)
    try:
        data = os.path.join(s.root, "work", "data")
        s.run_line(f"cd {s.root} && echo MARKER-BEFORE; {s.binary} --data-dir work/data;"
                   ' echo "EXIT=$?"')
        s.wait_for("4 hosts")
        assert sorted(os.listdir(data)) == ["hostlark.lock", "uptime-hours.csv",
                                            "uptime-log.csv"], os.listdir(data)
        s.send("a")
        s.wait_for("Add host")
        s.type("127.0.0.1")
        s.send("Enter")
        s.wait_for("5 hosts")
        with open(os.path.join(data, "moxlet.json"), encoding="utf-8") as f:
            saved = json.load(f)
        assert saved["hosts"][-1]["name"] == "127.0.0.1", saved
        assert "check_updates" not in saved, saved
        s.send("q")
        s.check_terminal_restored(0)
        assert not os.path.exists(s.data), "the default data directory was made"

        elsewhere = os.path.join(s.root, "elsewhere.json")
        with open(elsewhere, "w") as f:
            json.dump(config_of(host("127.0.0.1", alias="Loopback")), f)
        with open(os.path.join(data, "moxlet.json"), encoding="utf-8") as f:
            before = f.read()
        s.run_line(f"{s.binary} --config=elsewhere.json --data-dir={data}; echo \"SECOND-EXIT=$?\"")
        s.wait_for("Loopback")
        s.send("a")
        s.wait_for("Add host")
        s.type("::1")
        s.send("Enter")
        s.wait_for("2 hosts")
        with open(elsewhere, encoding="utf-8") as f:
            assert [h["name"] for h in json.load(f)["hosts"]] == ["127.0.0.1", "::1"]
        with open(os.path.join(data, "moxlet.json"), encoding="utf-8") as f:
            assert f.read() == before, "the data directory's configuration changed"
        with open(os.path.join(data, "hosts.csv"), encoding="utf-8") as f:
            rows = f.read().splitlines()[1:]
        assert rows == ["127.0.0.1,1,lab,Loopback", "::1,2,default,"], rows
        s.send("q")
        s.wait_for("SECOND-EXIT=0")
        assert not os.path.exists(s.data), "the default data directory was made"
    finally:
        s.close()

# Down for the hosts listed in the file $FAKEPING_DOWN_FILE names, read at every call, so that
# a test can take a host down and bring it back; a fifth of a second a call keeps a host of
# interval 0 from being probed in a tight loop.
SWITCHED_PING = r"""#!/bin/sh
for a do host=$a; done
sleep 0.2
echo "$*" >> "$FAKEPING_CALLS"
if grep -qx -- "$host" "$FAKEPING_DOWN_FILE" 2>/dev/null; then
  echo "Request timed out."; exit 1
fi
echo "PING $host ($host) 56(84) bytes of data."
echo "64 bytes from $host: icmp_seq=1 ttl=64 time=12.3 ms"
exit 0
"""

FAKE_NOTIFY_SEND = r"""#!/bin/sh
printf '%s|' "$@" >> "$NOTIFY_CALLS"
echo >> "$NOTIFY_CALLS"
"""

# Writes what it was given, one line a run; the name of a file in the current directory is
# given as the host, which the hook must never take for anything but text.
ALERT_HOOK = r"""#!/bin/sh
echo "run|$#|$HOSTLARK_HOST|$HOSTLARK_DISPLAY_NAME|$HOSTLARK_GROUP|$HOSTLARK_STATE|$HOSTLARK_PREVIOUS_STATE|$HOSTLARK_LATENCY_MS|$HOSTLARK_LOSS_PCT|$HOSTLARK_SINCE|$HOSTLARK_TIME" >> "$HOOK_CALLS"
"""


def test_a_confirmed_change_alerts_once_on_every_channel(binary):
    name = "web$(touch PWNED)"
    s = Session(binary, ping_script=SWITCHED_PING)
    try:
        down_file = os.path.join(s.root, "down")
        notify_calls = os.path.join(s.root, "notify-calls")
        hook_calls = os.path.join(s.root, "hook-calls")
        for script, file_name in ((FAKE_NOTIFY_SEND, "notify-send"), (ALERT_HOOK, "hook")):
            path = os.path.join(s.bin, file_name)
            with open(path, "w") as f:
                f.write(script)
            os.chmod(path, 0o755)
        config = config_of(host(name, interval=0, group="lab", alias="Web"))
        config.update({"down_after": 3, "up_after": 2, "alert_bell": True,
                       "alert_desktop": True,
                       "alert_command": [os.path.join(s.bin, "hook"), "one arg; rm -rf ~"],
                       "alert_timeout_s": 5})
        os.makedirs(s.data)
        with open(os.path.join(s.data, "moxlet.json"), "w") as f:
            json.dump(config, f)
        s.run_line(f"export FAKEPING_DOWN_FILE={down_file} NOTIFY_CALLS={notify_calls}"
                   f" HOOK_CALLS={hook_calls}; cd {s.root}")

        def lines(path):
            if not os.path.exists(path):
                return []
            with open(path, encoding="utf-8") as f:
                return f.read().splitlines()

        def bell():
            return s.tmux("display-message", "-p", "-t", "0", "#{window_bell_flag}").strip()

        def clear_bell():
            # Leaving the window and coming back clears its alert flags.
            s.tmux("select-window", "-t", "1")
            s.tmux("select-window", "-t", "0")

        s.tmux("new-window", "-d")
        s.start()
        s.wait_for("UP? 1/2", timeout=10)
        s.wait_for("● UP ", timeout=10)
        # The first confirmed state is no change anyone missed.
        time.sleep(3)
        assert lines(notify_calls) == [] and lines(hook_calls) == [], lines(hook_calls)
        assert bell() == "0"

        with open(down_file, "w") as f:
            f.write(name + "\n")
        s.wait_for("DOWN? 1/3", timeout=10)
        s.wait_for("● DOWN ", timeout=10)
        deadline = time.time() + 15
        while time.time() < deadline and (not lines(hook_calls) or not lines(notify_calls)):
            time.sleep(0.1)
        time.sleep(2)  # nothing more comes
        assert bell() == "1", "no bell"
        notices = lines(notify_calls)
        assert len(notices) == 1, notices
        assert "Web" in notices[0] and "DOWN" in notices[0] and notices[0].count("|") >= 3, notices
        runs = lines(hook_calls)
        assert len(runs) == 1, runs
        fields = runs[0].split("|")
        assert fields[:7] == ["run", "1", name, "Web", "lab", "DOWN", "UP"], fields
        assert fields[7] == "" and fields[8] == "100", fields
        assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", fields[10]), fields
        assert not os.path.exists(os.path.join(s.root, "PWNED")), "the host name ran as a command"

        clear_bell()
        assert bell() == "0"
        os.remove(down_file)
        s.wait_for("UP? 1/2", timeout=10)
        s.wait_for("● UP ", timeout=10)
        deadline = time.time() + 15
        while time.time() < deadline and len(lines(hook_calls)) < 2:
            time.sleep(0.1)
        time.sleep(2)
        assert bell() == "1", "no bell for the recovery"
        assert len(lines(notify_calls)) == 2, lines(notify_calls)
        runs = lines(hook_calls)
        assert len(runs) == 2, runs
        fields = runs[1].split("|")
        assert fields[:7] == ["run", "1", name, "Web", "lab", "UP", "DOWN"], fields
        assert fields[7] == "12.3", fields

        # The events list has both changes and every channel's result; so has alerts.csv.
        s.send("l")
        shown = s.wait_for("Alert events")
        assert "DOWN → UP" in shown and "UP → DOWN" in shown, shown
        assert "exit 0" in shown, shown
        s.send("Escape")
        log = s.file("alerts.csv").splitlines()
        assert log[0] == "Time,Host,From,To,Channel,Result", log
        assert sum(",command,exit 0" in row for row in log) == 2, log

        # Muted, it alerts no more; the test alert goes through every channel that is on.
        s.send("m")
        s.wait_for("muted")
        assert s.config()["hosts"][0]["mute"] is True
        with open(down_file, "w") as f:
            f.write(name + "\n")
        s.wait_for("● DOWN ", timeout=10)
        time.sleep(3)
        assert len(lines(hook_calls)) == 2 and len(lines(notify_calls)) == 2
        s.send("n")
        deadline = time.time() + 10
        while time.time() < deadline and len(lines(hook_calls)) < 3:
            time.sleep(0.1)
        assert lines(hook_calls)[2].split("|")[5] == "TEST", lines(hook_calls)
        assert len(lines(notify_calls)) == 3, lines(notify_calls)
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()


def test_the_outage_list_reads_the_log_and_the_hours_before_it(binary):
    """o lists the outages of a fixture log, and one of an hour older than the log from the
    hours file; b shows a blip, f filters by group, Enter opens the history at an outage and E
    exports the list."""
    s = Session(binary)
    try:
        now = int(time.time())
        start = now - 3 * 3600

        def local(t):
            return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(t))

        rows = ["Timestamp,Host,Status,LatencyMs"]
        outage_at = start + 60 * 60  # five failed probes from here
        blip_at = start + 90 * 60    # one failed probe, fewer than down_after
        for minute in range(120):
            t = start + 60 * minute
            gw_down = outage_at <= t < outage_at + 5 * 60 or t == blip_at
            rows.append(f"{local(t)},gw,DOWN," if gw_down else f"{local(t)},gw,UP,12")
            rows.append(f"{local(t + 20)},db,UP,8")
        config = config_of(host("gw", group="lab"), host("db", group="core"))
        config["down_after"] = 2
        os.makedirs(s.data)
        with open(os.path.join(s.data, "moxlet.json"), "w") as f:
            json.dump(config, f)
        with open(os.path.join(s.data, "uptime-log.csv"), "w") as f:
            f.write("\n".join(rows) + "\n")
        # An hour a day before the log, of db, with ten failed probes of sixty: the log no
        # longer holds it, the hours file does.
        hour = (start - 30 * 3600) // 3600 * 3600
        buckets = ["0"] * 21
        buckets[3] = "50"  # 10 ms lies in the fourth bucket, 7 to 10 ms
        header = "Hour,Host,Probes,Up,Sent,Received,LatencySumMs,MinMs,MaxMs," + ",".join(
            f"B{i}" for i in range(1, 22))
        with open(os.path.join(s.data, "uptime-hours.csv"), "w") as f:
            f.write(header + "\n" + time.strftime("%Y-%m-%dT%H:00Z", time.gmtime(hour)) +
                    ",db,60,50,60,50,500,10,10," + ",".join(buckets) + "\n")

        s.start()
        s.wait_for("2 hosts")
        s.send("o")
        shown = s.wait_for("2 outages, newest first")
        assert "1 blip hidden" in shown, shown
        listed = [ln for ln in shown.splitlines() if re.search(r"│(gw|db) +\d{4}-", ln)]
        assert len(listed) == 2, shown
        gw_row = next(ln for ln in listed if "│gw " in ln)
        assert local(outage_at)[:16] in gw_row, gw_row
        assert local(outage_at + 5 * 60)[11:16] in gw_row.split(local(outage_at)[:16])[1], gw_row
        assert re.search(r" 5  4m, at most 6m", gw_row), gw_row
        db_row = next(ln for ln in listed if "│db " in ln)
        assert local(hour)[:16] in db_row and "at most 1h 00m, by the hour" in db_row, db_row
        assert listed.index(gw_row) < listed.index(db_row), listed

        s.send("b")
        shown = s.wait_for("3 outages, newest first")
        assert "blips shown" in shown, shown
        s.send("f")
        shown = s.wait_for("group: core")
        assert "1 outage, newest first" in shown and not re.search(r"│gw +\d{4}-", shown), shown
        s.send("f", "b")
        shown = s.wait_for("group: lab   1 blip hidden")

        # The hour of db, a day ago: its history up to two hours after it, from the hours.
        s.send("f")
        s.wait_for("group: all")
        s.send("End", "Enter")
        shown = s.wait_for("history: db")
        assert "hourly sums before" in shown, shown
        assert "→→ 8h before" in shown, shown
        assert "last down: between " + local(hour)[:16] in shown, shown
        s.send("End")
        s.wait_for("now →→ 8h ago")
        s.send("o")
        shown = s.wait_for("host: db")
        s.send("Escape")
        s.wait_for("history: db")
        s.send("Escape")
        s.wait_for("history: db", absent=True)

        s.send("o")
        s.wait_for("2 outages")
        s.send("E")
        s.wait_for("Export the outages shown")
        s.send("Enter")
        shown = s.wait_for("exported to")
        exported = [n for n in os.listdir(s.home) if n.startswith("hostlark-outages-")]
        assert len(exported) == 1, os.listdir(s.home)
        with open(os.path.join(s.home, exported[0]), newline="", encoding="utf-8") as f:
            records = list(csv.DictReader(f))
        assert [(r["host"], r["group"], r["resolution"], r["probes"]) for r in records] == [
            ("gw", "lab", "probe", "5"), ("db", "core", "hour", "10")], records
        assert records[0]["start"] == local(outage_at), records
        assert records[0]["ended_how"] == "recovered", records
        s.send("Escape")  # the export box
        s.wait_for("exported to", absent=True)
        s.wait_for("2 outages")
        s.send("Escape", "q")
        s.check_terminal_restored(0)
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(harness.main(globals(), missing=harness.tmux_missing))
