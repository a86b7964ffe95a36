"""The beam profiler as a user runs it: the simulated camera, Start, the live
beam with its centre cross, both plots with their readings, Stop, Start again,
Exit."""

import hashlib
import os
import subprocess
import time

from harness import (Program, expect, expect_refused_at_start, geometry, key, main, run, screenshot,
                     wait_for_window, windows_named)

MAIN = "^VORNIX 7.6  2011/6/23$"
TEAL = (0x00, 0x7F, 0x7F)
GREEN_TEXT = (0x40, 0xFF, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)
PURPLE = (0x7F, 0x00, 0x7F)
OLIVE = (0x7F, 0x7F, 0x00)


def colours_in(path, window, client=None):
    """Counts of each distinct colour inside a window's rectangle of a
    screenshot; with client=(width, height), inside its client area only (the
    bottom of the window, centred between its side borders), so the caption's
    pixels do not count."""
    x, y, w, h = geometry(window)
    if client:
        border = (w - client[0]) // 2
        x, y, w, h = x + border, y + h - client[1] - border, client[0], client[1]
    r = run("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "-format", "%c", "histogram:info:-",
            timeout=60)
    counts = {}
    for line in r.stdout.splitlines():
        line = line.strip()
        if ":" not in line or "(" not in line:
            continue
        n = int(line.split(":")[0])
        rgb = line.split("(")[1].split(")")[0].split(",")[:3]
        counts[tuple(int(float(v)) for v in rgb)] = n
    return counts


def region_signature(path, window):
    x, y, w, h = geometry(window)
    out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=60).stdout
    return hashlib.sha1(out).hexdigest()


def test_live_beam_start_stop_restart_exit(exe):
    p = Program(exe, "--simulated-camera", cwd=os.getcwd())
    try:
        main_window = wait_for_window(MAIN)[0]
        beam = wait_for_window(r"^beam cross-section\(100%\)$")[0]
        along_x = wait_for_window(r"^along x\(100%\)$")[0]
        along_y = wait_for_window(r"^along y\(100%\)$")[0]
        wait_for_window("^ButtonBox$")
        time.sleep(2.5)

        key(main_window, "s")
        time.sleep(10)  # the camera opens (a 3 s pause) and frames flow
        shot = screenshot(os.path.abspath("running.png"))
        in_beam = colours_in(shot, beam)
        expect(in_beam.get(TEAL, 0) >= 600, f"no teal centre cross in the frame ({in_beam.get(TEAL, 0)} pixels)")
        # The simulated beam peaks near 170 grey levels over a dark level of
        # about 10: its core is hundreds of grey pixels far above the dark.
        in_frame = colours_in(shot, beam, client=(640, 480))
        spot = sum(n for c, n in in_frame.items() if c[0] == c[1] == c[2] and c[0] >= 100)
        expect(spot > 500, f"no bright beam spot in the frame ({spot} pixels)")
        in_x = colours_in(shot, along_x)
        expect(in_x.get(GREEN_TEXT, 0) > 50, "no readings text in the x plot")
        expect(in_x.get(WHITE, 0) > 300, "no white profile in the x plot")
        expect(in_x.get(PURPLE, 0) > 300, "no purple level line and model in the x plot")
        expect(in_x.get(OLIVE, 0) > 200, "no olive edges in the x plot")
        in_y = colours_in(shot, along_y)
        expect(in_y.get(WHITE, 0) > 200 and in_y.get(OLIVE, 0) > 200, "the y plot is missing")

        # Live: the frame changes from one second to the next.
        time.sleep(1)
        later = screenshot(os.path.abspath("running2.png"))
        expect(region_signature(shot, beam) != region_signature(later, beam), "the frame does not change")

        # C stops: the frame stands still.
        key(main_window, "c")
        time.sleep(2)
        a = screenshot(os.path.abspath("stopped.png"))
        time.sleep(1.5)
        b = screenshot(os.path.abspath("stopped2.png"))
        expect(region_signature(a, beam) == region_signature(b, beam), "frames still change after Stop")

        # S again restarts cleanly.
        key(main_window, "s")
        time.sleep(10)
        c = screenshot(os.path.abspath("restarted.png"))
        time.sleep(1)
        d = screenshot(os.path.abspath("restarted2.png"))
        expect(region_signature(c, beam) != region_signature(d, beam), "no live frames after the restart")
        expect(colours_in(d, beam).get(TEAL, 0) >= 600, "no centre cross after the restart")

        key(main_window, "x")
        code = p.wait(30)
        expect(code == 0, f"exit code {code}")
    finally:
        p.kill()


def test_an_unknown_camera_fault_is_refused_with_code_2(exe):
    expect_refused_at_start(exe, [["--simulated-camera", f"--camera-fault={kind}"]
                                  for kind in ("bogus", "stall:5", "size:0x480")], MAIN)


def test_bad_profiler_options_are_refused_with_code_2(exe):
    expect_refused_at_start(exe, [["--simulated-camera", *args] for args in
                                  (["--pixel-size", "0"], ["--pixel-size=abc"], ["--log-readings"],
                                   ["--log-reading", "x.csv"], ["--method", "fast"])], MAIN)


if __name__ == "__main__":
    main([test_live_beam_start_stop_restart_exit, test_an_unknown_camera_fault_is_refused_with_code_2,
          test_bad_profiler_options_are_refused_with_code_2])
