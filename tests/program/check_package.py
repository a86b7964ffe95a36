"""The release packages as a user gets them: each zip unpacks into one folder
with beam.exe, README.txt for Windows and the sample pictures; and, once
beam.exe knows --replay, the unpacked beam.exe replays a sample under Wine:
Start shows the sample's beam with the centre cross on it, X ends with 0.

    check_package.py ZIP...       (unpacks into the current folder)
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

from harness import Program, expect, geometry, key, screenshot, wait_for_window

MAIN = "^VORNIX 7.6  2011/6/23$"
TEAL = (0x00, 0x7F, 0x7F)
REPLAYED = "beam-d120x60-tilt30.bmp"
REPLAYED_CENTRE = (300, 250)  # where that sample's beam sits


def carries(path, text):
    with open(path, "rb") as f:
        data = f.read()
    return text.encode("ascii") in data or text.encode("utf-16-le") in data


def unpack(zip_path):
    """The unpacked package folder, after checking the zip's layout."""
    name = os.path.basename(zip_path)[:-len(".zip")]
    expect(re.match(r"^beam-profiler-\d+\.\d+\.\d+-win(32|64)$", name), f"package name {name}")
    with zipfile.ZipFile(zip_path) as z:
        entries = z.namelist()
        expect(all(e.startswith(name + "/") for e in entries), f"{zip_path}: not all inside {name}/")
        target = os.path.abspath("unpacked")
        shutil.rmtree(os.path.join(target, name), ignore_errors=True)
        z.extractall(target)
    folder = os.path.join(target, name)
    expect(os.path.isfile(os.path.join(folder, "beam.exe")), f"{name}: no beam.exe")
    with open(os.path.join(folder, "README.txt"), "rb") as f:
        text = f.read()
    version = name.split("-")[2]
    expect(b"\r\n" in text and text.count(b"\n") == text.count(b"\r\n"), f"{name}: README.txt without CRLF")
    expect(version.encode() in text and b"--simulated-camera" in text and b"@" not in text,
           f"{name}: README.txt not filled in")
    samples = os.listdir(os.path.join(folder, "samples"))
    expect(len([s for s in samples if s.endswith(".bmp")]) >= 4 and REPLAYED in samples,
           f"{name}: samples {samples}")
    return folder


def cross_in(path, window):
    """(column, row) of the 640 x 480 frame that hold the most teal pixels (the
    centre cross) and how many they hold."""
    x, y, w, h = geometry(window)
    # The X window is the whole window: side borders, and the caption on top.
    border = (w - 640) // 2
    x, y, w, h = x + border, y + h - 480 - border, 640, 480
    raw = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=60).stdout
    columns, rows = [0] * w, [0] * h
    for i in range(0, len(raw) - 2, 3):
        if (raw[i], raw[i + 1], raw[i + 2]) == TEAL:
            p = i // 3
            columns[p % w] += 1
            rows[p // w] += 1
    return columns.index(max(columns)), rows.index(max(rows)), max(columns), max(rows)


def replay(folder):
    beam = os.path.join(folder, "beam.exe")
    if not carries(beam, "--replay"):
        print(f"SKIPPED: replay of a sample: {os.path.basename(folder)}/beam.exe does not know --replay yet",
              flush=True)
        return
    p = Program(beam, "--replay", os.path.join("samples", REPLAYED), cwd=folder)
    try:
        main_window = wait_for_window(MAIN, timeout=60)[0]
        frame = wait_for_window(r"^beam cross-section\(100%\)$", timeout=60)[0]
        time.sleep(2.5)  # the main window's drop animation and pause
        key(main_window, "s")
        time.sleep(10)  # the camera opens and frames flow
        shot = screenshot(os.path.abspath(os.path.basename(folder) + "-replay.png"))
        cx, cy, down, across = cross_in(shot, frame)
        expect(down >= 400 and across >= 600, f"no centre cross ({down} x {across} teal pixels)")
        expect(abs(cx - REPLAYED_CENTRE[0]) <= 4 and abs(cy - REPLAYED_CENTRE[1]) <= 4,
               f"cross at ({cx}, {cy}), the sample's beam is at {REPLAYED_CENTRE}")
        key(main_window, "x")
        code = p.wait(30)
        expect(code == 0, f"exit code {code}")
    finally:
        p.kill()


def main(zips):
    failed = 0
    for z in zips:
        start = time.time()
        try:
            replay(unpack(z))
            print(f"[  OK  ] {os.path.basename(z)} ({time.time() - start:.1f} s)", flush=True)
        except Exception as e:  # report and go on with the next package
            failed += 1
            print(f"[FAILED] {os.path.basename(z)}: {e}", flush=True)
    sys.exit(1 if failed or not zips else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
