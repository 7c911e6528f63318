"""What every end-to-end script does around its tests: it checks its command line, runs each
test_ function with the binaries it names, one PASS or FAIL line each, and ends with a count
and the exit status ctest reads."""

import os
import shutil
import sys
import time
import traceback


def tmux_missing():
    return None if shutil.which("tmux") else "tmux is missing"


def expect_exit(result, status, what):
    assert result.returncode == status, (
        f"{what}: exit {result.returncode}, not {status}\nstdout: {result.stdout!r}\n"
        f"stderr: {result.stderr!r}")


def main(script, binaries=1, missing=None, filtered=True):
    """Runs the test_ functions of `script` (its globals()) in the order it defines them and
    returns the exit status: 2, after the script's usage or what `missing()` says the machine
    lacks, when they cannot run; else 1 when one failed and 0 when none did. Each is handed the
    absolute path of the one binary on the command line, or a tuple of the `binaries` paths.
    E2E_ONLY, when `filtered`, keeps the tests whose name holds it."""
    if len(sys.argv) != 1 + binaries:
        print(script["__doc__"])
        return 2
    lacking = missing() if missing else None
    if lacking:
        print(lacking)
        return 2
    paths = tuple(os.path.abspath(arg) for arg in sys.argv[1:])
    argument = paths[0] if binaries == 1 else paths
    only = os.environ.get("E2E_ONLY", "") if filtered else ""
    tests = [(n, f) for n, f in script.items()
             if n.startswith("test_") and callable(f) and only in n]
    passed = failed = 0
    for name, fn in tests:
        started = time.time()
        try:
            fn(argument)
            passed += 1
            print(f"PASS {name} ({time.time() - started:.1f} s)")
        except Exception:
            failed += 1
            print(f"FAIL {name}")
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0
