"""The program as a user meets it: the main window, its keys, instances."""

import os
import time

from harness import (Program, click, expect, geometry, key, main, run, screenshot,
                     pixel, wait_for_window, windows_named)

MAIN = "^VORNIX 7.6  2011/6/23$"


def test_main_window_rests_centred_on_the_work_area_bottom(exe):
    p = Program(exe)
    try:
        w = wait_for_window(MAIN)[0]
        time.sleep(2.5)  # the drop animation and its pause
        x, y, width, height = geometry(w)
        r = run("xdpyinfo")
        dims = r.stdout.split("dimensions:")[1].split()[0]
        screen_w, screen_h = (int(v) for v in dims.split("x"))
        # The X window is the whole window: 240 client pixels and the sizing frame.
        expect(240 < width <= 260, f"window width {width}")
        expect(abs(x + width // 2 - screen_w // 2) <= 1, f"not centred: x={x} width={width}")
        expect(y + height == screen_h, f"bottom edge at {y + height}, not on the work area's bottom {screen_h}")
        shot = screenshot(os.path.abspath("main_window.png"))
        # The button-face status line shows through, not the black desktop.
        expect(pixel(shot, x + 5, y + height - 5) != (0, 0, 0), "main window not painted")
        key(w, "x")
        expect(p.wait(20) == 0, "X did not end the program with 0")
    finally:
        p.kill()


def test_escape_ends_the_program(exe):
    p = Program(exe)
    try:
        w = wait_for_window(MAIN)[0]
        time.sleep(2.5)
        key(w, "Escape")
        expect(p.wait(20) == 0, "Escape did not end the program with 0")
    finally:
        p.kill()


def test_ten_instances_and_the_eleventh_is_refused(exe):
    running = []
    try:
        for i in range(10):
            running.append(Program(exe))
            wait_for_window(MAIN, timeout=60, count=i + 1)
        extra = Program(exe)
        box = wait_for_window("^VORNIX$", timeout=60)[0]
        screenshot(os.path.abspath("instance_limit.png"))
        key(box, "Return")
        code = extra.wait(10)
        if code is None:  # the first click only raised the box
            key(box, "Return")
            code = extra.wait(20)
        expect(code == 1, f"eleventh instance exit code {code}")
        # Close one instance with X; a new one starts in its place (the lowest free
        # number is checked in-process by core_test).
        time.sleep(2.5)
        windows = windows_named(MAIN)
        expect(len(windows) == 10, f"{len(windows)} main windows")
        key(windows[3], "x")
        deadline = time.time() + 20
        while time.time() < deadline and sum(p.proc.poll() is None for p in running) > 9:
            time.sleep(0.2)
        expect(sum(p.proc.poll() is None for p in running) == 9, "closing one instance failed")
        again = Program(exe)
        running.append(again)
        wait_for_window(MAIN, timeout=60, count=10)
        time.sleep(1)
        expect(again.proc.poll() is None, "a new instance did not start in the freed place")
    finally:
        for p in running:
            p.kill()


if __name__ == "__main__":
    main([test_main_window_rests_centred_on_the_work_area_bottom,
          test_escape_ends_the_program,
          test_ten_instances_and_the_eleventh_is_refused])
