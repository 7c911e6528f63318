#!/usr/bin/env python3
"""Runs a Windows test program under wine beside three local addresses on 127.0.0.1:

    HOSTLARK_TEST_TLS_URL     the release server (tests/support/release_server.py), whose
                              freshly made CA no certificate store of the prefix trusts
    HOSTLARK_TEST_SILENT_URL  a listener whose connections are taken and never answered
    HOSTLARK_TEST_CLOSED_URL  a port on which nothing listens

and HOSTLARK_TEST_SERVER_DIR, the release server's folder as wine names it (its requests.log).

Usage: https_servers.py WINE_RUN WINEPREFIX PROGRAM [ARGUMENTS...]
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RELEASE_SERVER = os.path.join(HERE, "..", "support", "release_server.py")


def hold_then_close(listener, seconds):
    """Takes each connection, answers nothing, and closes it after `seconds`: long past the
    time-outs the tests give, but so that a request the program gave up on ends too and the
    test program can exit."""
    def hold(conn):
        time.sleep(seconds)
        conn.close()
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=hold, args=(conn,), daemon=True).start()


def main():
    wine_run, prefix, *program = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="hostlark-https-") as root:
        with open(os.path.join(root, "routes.json"), "w") as f:
            json.dump({"/ok": {"body": "hello"}}, f)
        server = subprocess.Popen([sys.executable, RELEASE_SERVER, root])
        silent = socket.socket()
        closed = socket.socket()
        try:
            port_file = os.path.join(root, "port")
            deadline = time.time() + 60
            while not os.path.exists(port_file):
                if server.poll() is not None or time.time() > deadline:
                    raise SystemExit("the release server did not start")
                time.sleep(0.1)
            with open(port_file) as f:
                port = int(f.read())
            silent.bind(("127.0.0.1", 0))
            silent.listen(16)
            threading.Thread(target=hold_then_close, args=(silent, 8), daemon=True).start()
            closed.bind(("127.0.0.1", 0))
            closed_port = closed.getsockname()[1]
            closed.close()
            env = dict(os.environ,
                       HOSTLARK_TEST_TLS_URL=f"https://127.0.0.1:{port}",
                       HOSTLARK_TEST_SILENT_URL=f"https://127.0.0.1:{silent.getsockname()[1]}",
                       HOSTLARK_TEST_CLOSED_URL=f"https://127.0.0.1:{closed_port}",
                       HOSTLARK_TEST_SERVER_DIR="Z:" + root.replace("/", "\\"))
            # No proxy stands between the program and these addresses.
            for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
                env.pop(name, None)
            return subprocess.run([wine_run, prefix, *program], env=env).returncode
        finally:
            silent.close()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
