"""Replay as a user runs it: pictures on disk instead of a camera. A made
picture and the real helium-neon image are replayed, Save keeps a frame that
is the picture resampled to 640 x 480 (by a reference computed here: the
mean of each 2 x 2 block) and an _iso.csv line beam-analyze reproduces; a
path without a readable picture says Error 30 on the console and runs
nothing; a bad --replay-fps or a --replay without a path is refused at
start-up with exit code 2."""

import glob
import math
import os
import struct
import subprocess
import time

from harness import (Program, empty_folder, expect, expect_refused_at_start, key, main, screenshot,
                     wait_for_window)
from beam_analyze_test import BEAMS, analyze, press_button, start_measuring
from beam_test import colours_in
from exit_test import start_logging

MAIN = "^VORNIX 7.6  2011/6/23$"
W, H = 640, 480


def write_bmp(path, width, height, grey):
    """A 24-bit grey BMP; grey(x, y) with y from the top."""
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            g = grey(x, y)
            row += bytes((g, g, g))
        rows.append(bytes(row) + b"\0" * (row_bytes - width * 3))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def grey_of(path):
    """The picture's grey levels (its red channel), row by row from the top."""
    return subprocess.run(["convert", path, "-depth", "8", "-channel", "R", "-separate", "gray:-"],
                          capture_output=True, check=True, timeout=60).stdout


def half_size(raw, width, height):
    """Each 2 x 2 block's mean, rounded (halves up)."""
    out = bytearray()
    for y in range(0, height, 2):
        a, b = y * width, (y + 1) * width
        for x in range(0, width, 2):
            out.append((raw[a + x] + raw[a + x + 1] + raw[b + x] + raw[b + x + 1] + 2) // 4)
    return bytes(out)


def replay_and_save(exe, picture, work):
    """Replays `picture`, presses Save once frames flow, exits; the save's base path."""
    empty_folder(work)
    p = Program(exe, "--replay", picture, cwd=work)
    try:
        main_window, box = start_measuring(p)
        press_button(box, 0)
        time.sleep(2)
        key(main_window, "x")
        expect(p.wait(30) == 0, "the profiler did not exit")
    finally:
        p.kill()
    isos = glob.glob(os.path.join(work, "*_iso.csv"))
    expect(len(isos) == 1, f"saves: {sorted(os.listdir(work))}")
    return isos[0][:-len("_iso.csv")]


def check_save(exe, base, want, work):
    saved = grey_of(base + ".bmp")
    expect(len(saved) == W * H, f"saved frame of {len(saved)} pixels")
    differ = [i for i in range(W * H) if saved[i] != want[i]]
    expect(not differ, f"{len(differ)} pixels differ from the resampled picture, the first at "
           f"({differ[0] % W if differ else 0}, {differ[0] // W if differ else 0})")
    with open(base + "_iso.csv", newline="") as f:
        lines = f.read().replace("\r\n", "\n").splitlines()
    code, out, err = analyze(exe, os.path.basename(base) + ".bmp", cwd=work)
    expect(code == 0 and out == lines, f"beam-analyze wrote\n  {out}\nthe save holds\n  {lines}\n{err}")
    print(f"  {lines[1]}", flush=True)


def test_a_made_picture_is_saved_as_resampled(exe):
    # A tilted elliptical spot at 640 x 480, drawn twice the size (each level
    # a 2 x 2 block, a gentle ramp inside each block so that the blocks' means
    # round both ways): the replay must give back exactly the block means.
    def level(x, y):
        u, v = x - 300, y - 250
        c, s = math.cos(0.5), math.sin(0.5)
        a, b = (c * u + s * v) / 60.0, (-s * u + c * v) / 30.0
        return int(8 + 200 * math.exp(-2 * (a * a + b * b)))

    big = bytearray(4 * W * H)
    for y in range(2 * H):
        for x in range(2 * W):
            big[y * 2 * W + x] = min(255, level(x // 2, y // 2) + (x % 2) + (y % 2) * (x % 2))
    work = os.path.abspath("made")
    os.makedirs(work, exist_ok=True)
    picture = os.path.abspath("spot-1280x960.bmp")
    write_bmp(picture, 2 * W, 2 * H, lambda x, y: big[y * 2 * W + x])
    base = replay_and_save(exe, picture, work)
    check_save(exe, base, half_size(big, 2 * W, 2 * H), work)


def test_the_helium_neon_image_replayed(exe):
    picture = os.path.join(BEAMS, "hene-1280x960.png")
    if not os.path.isfile(picture):
        print(f"  skipped: {picture} is not there (it sits beside the project in our checkouts)")
        return
    work = os.path.abspath("hene")
    base = replay_and_save(exe, picture, work)
    check_save(exe, base, half_size(grey_of(picture), 2 * W, 2 * H), work)


def test_the_saturation_line_turns_red_on_a_saturated_picture(exe):
    # The same round spot twice: peaking at 200, then clipped at 255 over its
    # core. Only the second makes the readings window's saturation line red.
    def spot(peak):
        return lambda x, y: min(255, int(8 + peak * math.exp(-2 * ((x - 320) ** 2 + (y - 240) ** 2) / 50.0 ** 2)))

    reds = {}
    for name, peak in (("plain", 200), ("saturated", 400)):
        picture = os.path.abspath(f"spot-{name}.bmp")
        write_bmp(picture, W, H, spot(peak))
        p = Program(exe, "--replay", picture, cwd=os.getcwd())
        try:
            main_window = wait_for_window(MAIN)[0]
            readings = wait_for_window(r"^readings\(100%\)$")[0]
            time.sleep(2.5)
            key(main_window, "s")
            time.sleep(8)  # the camera opens and frames flow
            shot = screenshot(os.path.abspath(f"readings-{name}.png"))
            reds[name] = colours_in(shot, readings, client=(320, 240)).get((0xFF, 0x00, 0x00), 0)
            key(main_window, "x")
            expect(p.wait(30) == 0, "the profiler did not exit")
        finally:
            p.kill()
    print(f"  red pixels in the readings window: {reds}", flush=True)
    expect(reds["plain"] == 0, f"{reds['plain']} red pixels without saturation")
    expect(reds["saturated"] > 100, f"no red saturation line ({reds['saturated']} red pixels)")


def test_a_path_without_a_readable_picture_gives_error_30(exe):
    os.makedirs("nothing-readable", exist_ok=True)
    with open(os.path.join("nothing-readable", "broken.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n but not a picture")
    for path in ("no-such-folder", "nothing-readable"):
        p = Program(exe, "--replay", path, cwd=os.getcwd())
        try:
            main_window = wait_for_window(MAIN)[0]
            console = wait_for_window("^TextWindow 0$")[0]
            time.sleep(2.5)
            log = start_logging(console)
            key(main_window, "s")
            time.sleep(4)
            key(main_window, "x")
            code = p.wait(30)
            expect(code == 0, f"{path}: exit code {code}")
            # The log is complete once the program has ended.
            with open(log, encoding="latin-1") as f:
                text = f.read()
            expect("initializing...Error 30" in text and "started" not in text,
                   f"{path}: the console says {text!r}")
        finally:
            p.kill()


def test_bad_options_are_refused_with_code_2(exe):
    expect_refused_at_start(exe, (["--replay"], ["--replay="], ["--replay", "x.bmp", "--replay-fps", "0"],
                                  ["--replay", "x.bmp", "--replay-fps=61"],
                                  ["--replay-fps", "fast", "--replay", "x.bmp"],
                                  ["--replay", "x.bmp", "--replay-fps"]), MAIN)


if __name__ == "__main__":
    main([test_a_made_picture_is_saved_as_resampled, test_the_helium_neon_image_replayed,
          test_the_saturation_line_turns_red_on_a_saturated_picture, test_a_path_without_a_readable_picture_gives_error_30, test_bad_options_are_refused_with_code_2])
