"""Drives the built program under Wine on the test's X display: starts it,
finds its windows, clicks and types with xdotool, takes screenshots and reads
exit codes. Used by the whole-program tests in this folder."""

import glob
import os
import subprocess
import sys
import time

WINE = os.environ.get("WINE", "wine")


def run(*args, check=False, timeout=30):
    return subprocess.run(list(args), capture_output=True, text=True, check=check, timeout=timeout)


class Program:
    """One running instance of the program."""

    def __init__(self, exe, *args, cwd=None):
        self.proc = subprocess.Popen([WINE, exe, *args], cwd=cwd,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout=30):
        """Exit code, or None when it is still running after `timeout` seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def windows_named(pattern, pid=None):
    """X windows whose name matches the regular expression, newest last."""
    r = run("xdotool", "search", "--onlyvisible", "--name", pattern)
    return [int(w) for w in r.stdout.split()]


def wait_for_window(pattern, timeout=30, count=1):
    """Waits until at least `count` windows match; returns their ids."""
    until = time.time() + timeout
    while time.time() < until:
        found = windows_named(pattern)
        if len(found) >= count:
            return found
        time.sleep(0.2)
    raise AssertionError(f"no window named {pattern!r} within {timeout} s")


def geometry(window):
    """(x, y, width, height) of an X window."""
    r = run("xdotool", "getwindowgeometry", "--shell", str(window), check=True)
    values = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click(window, x, y, button=1):
    """Clicks at (x, y) inside the window; this also gives it the keyboard focus."""
    run("xdotool", "mousemove", "--window", str(window), str(x), str(y), check=True)
    time.sleep(0.15)
    run("xdotool", "click", str(button), check=True)
    time.sleep(0.25)


def key(window, *keys, focus_at=None):
    """Focuses the window by a click (near the bottom of its client area unless
    told where) and presses the keys."""
    if focus_at is None:
        _, _, w, h = geometry(window)
        focus_at = (w // 2, h - 8)
    click(window, *focus_at)
    for k in keys:
        run("xdotool", "key", k, check=True)
        time.sleep(0.15)


def type_text(text):
    run("xdotool", "type", "--delay", "60", text, check=True)


def screenshot(path):
    run("import", "-window", "root", path, check=True, timeout=60)
    return path


def pixel(path, x, y):
    """(r, g, b) of one pixel of a PNG screenshot, read with ImageMagick."""
    r = run("convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-", check=True)
    line = r.stdout.strip().splitlines()[-1]
    rgb = line.split("(")[1].split(")")[0].split(",")[:3]
    return tuple(int(float(v)) for v in rgb)


class TestFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise TestFailure(message)


def empty_folder(path):
    """Makes the folder, or removes the files an earlier run left in it."""
    os.makedirs(path, exist_ok=True)
    for old in glob.glob(os.path.join(path, "*")):
        os.remove(old)


def expect_refused_at_start(exe, argument_lists, main_title):
    """Each argument list is refused at start-up: a message box and no main
    window; the box's OK ends the program with exit code 2."""
    for args in argument_lists:
        p = Program(exe, *args, cwd=os.getcwd())
        try:
            box = wait_for_window("^VORNIX$", timeout=30)[0]
            expect(not windows_named(main_title), f"{args}: the main window opened")
            key(box, "Return", focus_at=(10, 10))
            code = p.wait(30)
            expect(code == 2, f"{args}: exit code {code}")
        finally:
            p.kill()


def main(tests):
    """Runs the test functions in order; prints a line each and a summary."""
    exe = sys.argv[1]
    failed = 0
    for t in tests:
        start = time.time()
        try:
            t(exe)
            print(f"[  OK  ] {t.__name__} ({time.time() - start:.1f} s)", flush=True)
        except Exception as e:  # report and go on with the next test
            failed += 1
            print(f"[FAILED] {t.__name__}: {e}", flush=True)
    print(f"{len(tests) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
