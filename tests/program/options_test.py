"""beam.exe's command line as the program reads it at start-up: options it
takes as narrow text (the camera fault's kind, the replay's frame rate) are
judged as the code page gives them to the library, so characters it reads
as ASCII ones (the fullwidth letters and digits) are taken; and every
profiler option given acts in the run: the readings log (with the pixel
size's columns and the method) and the frame timing file."""

import os
import time

from harness import Program, expect, key, main, wait_for_window

MAIN = "^VORNIX 7.6  2011/6/23$"


def fullwidth(text):
    return "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else c for c in text)


def test_options_are_taken_and_act(exe):
    for name in ("readings.csv", "timing.txt"):
        if os.path.exists(name):
            os.remove(name)
    p = Program(exe, "--simulated-camera", "--camera-fault=" + fullwidth("size:640x480"),
                "--replay-fps", fullwidth("30"), "--frame-timing=", "--frame-timing=timing.txt",
                "--log-readings", "readings.csv", "--pixel-size=5.2", "--method", "strict", cwd=os.getcwd())
    try:
        main_window = wait_for_window(MAIN)[0]
        time.sleep(2.5)
        key(main_window, "s")
        time.sleep(10)  # the camera opens (a 3 s pause) and frames flow
        key(main_window, "c")
        time.sleep(1)
        key(main_window, "x")
        code = p.wait(30)
        expect(code == 0, f"exit code {code}")
    finally:
        p.kill()
    with open("readings.csv", encoding="ascii") as f:
        lines = f.read().splitlines()
    expect(len(lines) > 5, f"{len(lines)} lines in the readings log")
    expect(lines[0].endswith(",d4s_major_um,d4s_minor_um"), f"header {lines[0]!r}")
    expect(all(",strict," in line for line in lines[1:]), f"a line not made by strict: {lines[1:3]}")
    with open("timing.txt", encoding="ascii") as f:
        timings = f.read().split()
    expect(len(timings) > 5 and all(float(t) >= 0 for t in timings), f"frame timing {timings[:3]}")


if __name__ == "__main__":
    main([test_options_are_taken_and_act])
