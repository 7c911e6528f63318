#!/usr/bin/env python3
"""The console's input mode around the program's hold on it, under wine in tmux (a console
wine makes from a terminal; wine gives none to a program started without one). QuickEdit
must be off while the program runs, since a click would start a selection that stops all
output, and the mode must come back as it was.

Usage: console_modes.py HOSTLARK_CHILD_EXE WINE_RUN WINEPREFIX
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ENABLE_QUICK_EDIT_MODE = 0x40
ENABLE_EXTENDED_FLAGS = 0x80


def main():
    child, wine_run, prefix = sys.argv[1:4]
    root = tempfile.mkdtemp(prefix="hostlark-console-modes-")
    socket = os.path.join(root, "tmux.sock")
    report = os.path.join(root, "modes")
    # wine's Z: drive is the root of the build machine.
    windows_report = "Z:" + report.replace("/", "\\")
    server_env = dict(os.environ, WINEPREFIX=prefix)
    started_server = subprocess.run(["wineserver", "-p"], env=server_env).returncode == 0
    try:
        command = " ".join(shlex.quote(a) for a in
                           [wine_run, prefix, child, "modes:" + windows_report])
        subprocess.run(["tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "80",
                        "-y", "24", "bash", "-c", f"{command}; sleep 600"], check=True)
        deadline = time.time() + 120
        # The helper writes the report beside and renames it: it appears whole.
        while not os.path.exists(report) and time.time() < deadline:
            time.sleep(0.2)
        assert os.path.exists(report), "the helper wrote no report in 120 s"
        with open(report, encoding="utf-8") as f:
            lines = f.read().splitlines()
        assert len(lines) == 4 and lines[0] == "raw", lines
        before, during, after = (int(x) for x in lines[1:])
        assert before & ENABLE_QUICK_EDIT_MODE, f"the console started without QuickEdit: {before:#x}"
        assert not during & ENABLE_QUICK_EDIT_MODE, f"QuickEdit on while running: {during:#x}"
        assert during & ENABLE_EXTENDED_FLAGS, f"QuickEdit bit not in force: {during:#x}"
        assert after == before, f"mode {after:#x} after, {before:#x} before"
    finally:
        subprocess.run(["tmux", "-S", socket, "kill-server"], capture_output=True)
        if started_server:
            subprocess.run(["wineserver", "-k"], env=server_env)
        shutil.rmtree(root, ignore_errors=True)
    print("console modes: QuickEdit off while running, mode given back")


if __name__ == "__main__":
    main()
