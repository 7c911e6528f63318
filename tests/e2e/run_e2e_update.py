#!/usr/bin/env python3
"""End-to-end tests of the self-update: the test-endpoint build of hostlark in tmux, in
portable mode, against tests/support/release_server.py on 127.0.0.1.

Usage: run_e2e_update.py PATH_TO_HOSTLARK_TEST_ENDPOINTS PATH_TO_HOSTLARK
       run_e2e_update.py --release RELEASE_DIR VERSION PATH_TO_HOSTLARK_TEST_ENDPOINTS

The second form serves the release that scripts/release made in RELEASE_DIR (its notes and its
Linux zip) and lets a portable copy of the test program, passing for the version before,
update itself to it.
"""

import hashlib
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402
from run_e2e import Session, config_of, host, names_with_offset_zero  # noqa: E402

SERVER = os.path.join(HERE, "..", "support", "release_server.py")
RELEASE_PATH = "/repos/quillfen/hostlark/releases/latest"
ASSET = "hostlark-linux-x86_64.zip"
# The update installs only a program of this system, so the new version is a real one: a copy
# of echo, which tells that it runs.
with open(shutil.which("echo"), "rb") as _echo:
    NEW_PROGRAM = _echo.read()


class ReleaseServer:
    def __init__(self, root):
        self.dir = os.path.join(root, "server")
        os.makedirs(self.dir)
        self.process = subprocess.Popen([sys.executable, SERVER, self.dir])
        port_file = os.path.join(self.dir, "port")
        deadline = time.time() + 30
        while not os.path.exists(port_file):
            assert self.process.poll() is None, "release_server.py ended"
            assert time.time() < deadline, "release_server.py did not listen"
            time.sleep(0.05)
        with open(port_file) as f:
            self.base = "https://127.0.0.1:" + f.read().strip()
        self.ca = os.path.join(self.dir, "ca.pem")
        self.routes = {}

    def route(self, path, answer):
        self.routes[path] = answer
        tmp = os.path.join(self.dir, "routes.json.tmp")
        with open(tmp, "w") as f:
            json.dump(self.routes, f)
        os.replace(tmp, os.path.join(self.dir, "routes.json"))

    def requests(self):
        log = os.path.join(self.dir, "requests.log")
        if not os.path.exists(log):
            return []
        with open(log) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def publish(self, tag, program):
        archive = os.path.join(self.dir, "asset.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("README.txt", "hostlark " + tag)
            info = zipfile.ZipInfo("bin/hostlark")
            info.external_attr = (stat.S_IFREG | 0o755) << 16
            info.create_system = 3
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, program)
        with open(archive, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        download = f"/download/{tag}/{ASSET}"
        release = {
            "tag_name": tag,
            "body": f"Changes.\r\n\r\n{digest}  {ASSET}\r\n",
            "assets": [{"name": ASSET, "browser_download_url": self.base + download}],
        }
        self.route(RELEASE_PATH, {"body": json.dumps(release)})
        self.route(download, {"file": "asset.zip"})

    def close(self):
        self.process.kill()
        self.process.wait()


def server_env(server, **more):
    # The local server is reached directly, not through the closed proxy of every session.
    return {"HOSTLARK_API_BASE": server.base, "HOSTLARK_CA_FILE": server.ca,
            "no_proxy": "127.0.0.1", **more}


def portable_copy(root, binary):
    """A copy of the program in a directory of its own that holds the portable marker."""
    app = os.path.join(root, "app")
    os.makedirs(app)
    exe = os.path.join(app, "hostlark")
    shutil.copy2(binary, exe)
    open(os.path.join(app, "hostlark.portable"), "w").close()
    return app, exe


def update_to_the_end(s, exe, root, tag):
    """Runs `exe` until it announces `tag`, presses u and waits for the program to end. Returns
    the screen with the announcement and the last frame, which stays on the screen: no alternate
    screen, and the shell waits for a line before it prints the exit status."""
    s.tmux("set-option", "-wg", "alternate-screen", "off")
    done = os.path.join(root, "done")
    s.run_line(f'{exe}; echo $? > {done}; read line; echo "EXIT=$(cat {done})"')
    shown = s.wait_for(f"↑ {tag} available", timeout=20)
    s.send("u")
    deadline = time.time() + 60
    while not os.path.exists(done):
        assert time.time() < deadline, "the program did not end:\n" + s.screen()
        time.sleep(0.05)
    time.sleep(0.2)
    return shown, s.screen()


def test_update_in_portable_mode_replaces_the_executable(binaries):
    test_binary, _ = binaries
    root = tempfile.mkdtemp(prefix="hostlark-e2e-update-")
    server = ReleaseServer(root)
    tmp = os.path.join(root, "tmp")
    os.makedirs(tmp)
    app, exe = portable_copy(root, test_binary)
    server.publish("v0.2.0", NEW_PROGRAM)
    s = Session(exe, cols=220, extra_env=server_env(server, TMPDIR=tmp))
    try:
        shown, last_frame = update_to_the_end(s, exe, root, "v0.2.0")
        assert "[u] update" in shown, shown
        assert "Update complete" in last_frame, last_frame
        assert "Updated to v0.2.0. Please restart." in last_frame, last_frame
        s.send("Enter")
        s.wait_for("EXIT=0")
        s.run_line("clear")  # the old frame's cells would trail the shell's lines
        s.check_cooked_mode()

        with open(exe, "rb") as f:
            assert f.read() == NEW_PROGRAM
        assert stat.S_IMODE(os.stat(exe).st_mode) == 0o755
        out = subprocess.run([exe, "hostlark 0.2.0 installed"], capture_output=True,
                             text=True).stdout
        assert out == "hostlark 0.2.0 installed\n", out
        # Nothing half-done beside it; the data files of portable mode are the program's own.
        assert not [n for n in os.listdir(app) if ".tmp-" in n or ".new-" in n], os.listdir(app)

        # Neither the archive nor the extracted copy stays in the temporary directory.
        assert os.listdir(tmp) == [], os.listdir(tmp)

        seen = [(r["path"], r["user_agent"]) for r in server.requests()]
        assert seen == [(RELEASE_PATH, "hostlark-update-check"),
                        (RELEASE_PATH, "hostlark-update"),
                        (f"/download/v0.2.0/{ASSET}", "hostlark-update")], seen
    finally:
        s.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def test_start_up_clears_what_updates_left_and_tells_one_that_did_not_come(binaries):
    """A `.old` copy, a killed install's temporary file, a script that never ran and idle
    work folders were left for good. A handover note naming another version than the one
    that runs means the update did not come, which the footer says for that run."""
    _, release_binary = binaries
    root = tempfile.mkdtemp(prefix="hostlark-e2e-update-")
    tmp = os.path.join(root, "tmp")
    os.makedirs(tmp)
    app, exe = portable_copy(root, release_binary)
    long_ago = time.time() - 3 * 3600

    def plant(path, content="left behind"):
        with open(path, "w") as f:
            f.write(content)
        os.utime(path, (long_ago, long_ago))

    left = ["hostlark.old", "hostlark.tmp-a1B2c3", "hostlark-update.ps1"]
    for name in left:
        plant(os.path.join(app, name))
    plant(os.path.join(app, "hostlark-update.version"), "0.0.1")
    idle = os.path.join(tmp, "hostlark-update-0.0.1-Ab12Cd")
    os.makedirs(idle)
    plant(os.path.join(idle, "hostlark"))
    os.utime(idle, (long_ago, long_ago))
    fresh = os.path.join(tmp, "hostlark-update-0.0.2-Ef34Gh")
    os.makedirs(fresh)
    plant(os.path.join(fresh, "hostlark"))
    s = Session(exe, cols=220, extra_env={"TMPDIR": tmp})
    try:
        s.start()
        s.wait_for("the last update did not complete")
        names = os.listdir(app)
        assert not [n for n in left + ["hostlark-update.version"] if n in names], names
        assert os.listdir(tmp) == [os.path.basename(fresh)], os.listdir(tmp)
        s.send("q")
        s.check_terminal_restored(0)

        # Said once: the next start has nothing to judge.
        s.run_line("clear")
        s.start()
        # The warning would stand in front of the key bar, on the same line.
        shown = s.wait_for("↑/↓ select")
        assert "did not complete" not in shown, shown
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()
        shutil.rmtree(root, ignore_errors=True)


def test_checksum_missing_keeps_the_old_executable(binaries):
    test_binary, _ = binaries
    root = tempfile.mkdtemp(prefix="hostlark-e2e-update-")
    server = ReleaseServer(root)
    app, exe = portable_copy(root, test_binary)
    server.publish("v0.2.0", NEW_PROGRAM)
    release = json.loads(server.routes[RELEASE_PATH]["body"])
    release["body"] = "No checksums this time."
    server.route(RELEASE_PATH, {"body": json.dumps(release)})
    os.makedirs(os.path.join(root, "tmp"))
    s = Session(exe, cols=220, extra_env=server_env(server, TMPDIR=os.path.join(root, "tmp")))
    try:
        s.start()
        s.wait_for("↑ v0.2.0 available", timeout=20)
        s.send("u")
        s.wait_for("checksum missing", timeout=30)
        assert "Update failed" in s.screen()
        s.send("Escape")
        s.wait_for("checksum missing", absent=True)
        s.send("q")
        s.check_terminal_restored(0)
        with open(exe, "rb") as new, open(test_binary, "rb") as old:
            assert new.read() == old.read(), "the executable changed"
        # An archive that cannot be checked is not even fetched.
        paths = [r["path"] for r in server.requests()]
        assert paths == [RELEASE_PATH, RELEASE_PATH], paths
    finally:
        s.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def test_the_release_build_ignores_the_test_variables(binaries):
    _, release_binary = binaries
    root = tempfile.mkdtemp(prefix="hostlark-e2e-update-")
    server = ReleaseServer(root)
    app, exe = portable_copy(root, release_binary)
    server.publish("v0.2.0", NEW_PROGRAM)
    env = server_env(server, HOSTLARK_TEST_VERSION="0.0.1")

    def version_of(program, environment):
        return subprocess.run([program, "--version"], capture_output=True, text=True,
                              env=environment).stdout

    # The test program takes the version it is given; the release build keeps its own.
    assert version_of(binaries[0], {**os.environ, **env}) == "hostlark 0.0.1\n"
    own = version_of(exe, dict(os.environ))
    assert own.startswith("hostlark ") and own != "hostlark 0.0.1\n", own
    assert version_of(exe, {**os.environ, **env}) == own
    s = Session(exe, cols=220, extra_env=env)
    try:
        s.start()
        time.sleep(5)  # past the check's 3-second pause
        shown = s.screen()
        assert "available" not in shown, shown
        assert server.requests() == [], server.requests()
        s.send("u")
        s.wait_for("no update available")
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def test_a_check_turned_off_asks_nothing(binaries):
    """--no-update-check, or "check_updates": false in the configuration: the start-up check
    never runs, so no request leaves and the u key has nothing to act on. The same program and
    server without either announce the release, so the silence is the setting's."""
    test_binary, _ = binaries
    root = tempfile.mkdtemp(prefix="hostlark-e2e-update-")
    server = ReleaseServer(root)
    app, exe = portable_copy(root, test_binary)
    server.publish("v0.2.0", NEW_PROGRAM)
    s = Session(exe, cols=220, extra_env=server_env(server))

    def run(args, config=None):
        if config is not None:
            with open(os.path.join(app, "moxlet.json"), "w") as f:
                json.dump(config, f)
        s.run_line("clear")
        s.run_line(f'echo MARKER-BEFORE; {exe} {args}; echo "EXIT=$?"')
        s.wait_for("[q] quit")

    try:
        config = config_of(host("127.0.0.1"))
        for args, check_updates in (("--no-update-check", None), ("", False)):
            if check_updates is not None:
                config["check_updates"] = check_updates
            run(args, config)
            time.sleep(5)  # past the check's 3-second pause
            shown = s.screen()
            assert "available" not in shown, (args, shown)
            assert server.requests() == [], (args, server.requests())
            s.send("u")
            s.wait_for("no update available")
            s.send("q")
            s.check_terminal_restored(0)

        del config["check_updates"]
        run("", config)
        s.wait_for("↑ v0.2.0 available", timeout=20)
        assert [r["path"] for r in server.requests()] == [RELEASE_PATH], server.requests()
        s.send("q")
        s.check_terminal_restored(0)
    finally:
        s.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def test_quitting_gives_the_terminal_back_before_the_threads_end(binaries):
    """The exit waits for a probe still running; the user has the terminal meanwhile."""
    _, release_binary = binaries
    name, = names_with_offset_zero("slow", 1)
    config = config_of(host(name))
    config["timeout_ms"] = 60000
    s = Session(release_binary, config)
    try:
        started = os.path.join(s.root, "ping-started")
        with open(os.path.join(s.bin, "ping"), "w") as f:
            f.write(f"#!/bin/sh\ntouch {started}\nexec sleep 60\n")
        s.start()
        deadline = time.time() + 20
        while not os.path.exists(started):
            assert time.time() < deadline, "the probe never started:\n" + s.screen()
            time.sleep(0.05)
        pid = s.program_pid()
        s.send("q")
        shown = s.wait_for("MARKER-BEFORE", timeout=10)
        assert "EXIT=0" not in shown, "the program had already ended:\n" + shown
        assert os.path.exists(f"/proc/{pid}"), "the program had already ended"
        # The tty echoes what is typed again (the shell reads it once the program has ended).
        s.type("echo typed-back")
        s.wait_for("echo typed-back")
        # The probe's ping is the program's child; ending it lets the exit finish.
        out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
        for child in out.split():
            os.kill(int(child), signal.SIGKILL)
        s.send("Enter")
        s.wait_for("EXIT=0", timeout=20)
        s.check_cooked_mode()
    finally:
        s.close()


def previous_version(version):
    """A version older than `version`: its last non-zero part one less."""
    parts = [int(p) for p in version.split(".")]
    last = max(i for i, p in enumerate(parts) if p > 0)
    parts[last] -= 1
    return ".".join(map(str, parts))


# Not a test_ function: it needs the release scripts/release made, and runs only with --release.
def update_to_the_release_made(release_dir, version, test_binary):
    """The release as GitHub would serve it: its notes as the body, its Linux zip as the asset
    beside the others. A portable copy of this build that passes for the previous version
    announces it, checks the zip against the notes' digest, installs the program in it and is
    then the new version."""
    root = tempfile.mkdtemp(prefix="hostlark-e2e-release-")
    server = ReleaseServer(root)
    tmp = os.path.join(root, "tmp")
    os.makedirs(tmp)
    app, exe = portable_copy(root, test_binary)
    old = previous_version(version)
    tag = "v" + version
    with open(os.path.join(release_dir, "release-notes.md")) as f:
        notes = f.read()
    shutil.copyfile(os.path.join(release_dir, ASSET), os.path.join(server.dir, "asset.zip"))
    with zipfile.ZipFile(os.path.join(release_dir, ASSET)) as z:
        packed_program = z.read("hostlark")
    assets = sorted(n for n in os.listdir(release_dir) if n not in ("release-notes.md",))
    assert ASSET in assets, assets
    download = f"/download/{tag}/{ASSET}"
    release = {
        "tag_name": tag,
        "body": notes,
        "assets": [{"name": n, "browser_download_url": f"{server.base}/download/{tag}/{n}"}
                   for n in assets],
    }
    server.route(RELEASE_PATH, {"body": json.dumps(release)})
    server.route(download, {"file": "asset.zip"})
    env = server_env(server, TMPDIR=tmp, HOSTLARK_TEST_VERSION=old)
    before = subprocess.run([exe, "--version"], capture_output=True, text=True,
                            env={**os.environ, **env}).stdout
    assert before == f"hostlark {old}\n", before
    s = Session(exe, cols=220, extra_env=env)
    try:
        _, last_frame = update_to_the_end(s, exe, root, tag)
        assert f"Updated to {tag}. Please restart." in last_frame, last_frame
        s.send("Enter")
        s.wait_for("EXIT=0")

        with open(exe, "rb") as f:
            assert f.read() == packed_program, "the installed program is not the release's"
        # The release's own program: it reads no test variable and says the release's version.
        after = subprocess.run([exe, "--version"], capture_output=True, text=True,
                               env={**os.environ, **env}).stdout
        assert after == f"hostlark {version}\n", after
        paths = [r["path"] for r in server.requests()]
        assert paths == [RELEASE_PATH, RELEASE_PATH, download], paths
        assert os.listdir(tmp) == [], os.listdir(tmp)
    finally:
        s.close()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--release":
        lacking = harness.tmux_missing()
        if lacking:
            print(lacking)
            return 2
        started = time.time()
        update_to_the_release_made(os.path.abspath(sys.argv[2]), sys.argv[3],
                                        os.path.abspath(sys.argv[4]))
        print(f"PASS update_to_the_release_made ({time.time() - started:.1f} s)")
        return 0
    return harness.main(globals(), binaries=2, missing=harness.tmux_missing, filtered=False)


if __name__ == "__main__":
    sys.exit(main())
