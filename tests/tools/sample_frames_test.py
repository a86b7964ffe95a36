#!/usr/bin/env python3
"""The sample frames are what their names say: 640 x 480 BMP files, upright
(the camera's top-row stamp first on the screen), whose beam has the D4 sigma
diameters and the tilt in the name, measured here from the pixels; only the saturated sample reaches 255.

    sample_frames_test.py BEAM_SAMPLE_FRAMES_EXE      (writes into the current folder)
"""

import math
import os
import re
import struct
import subprocess
import sys

NAME = re.compile(r"^beam-d(\d+)(?:x(\d+))?(?:-tilt(-?\d+))?(-saturated)?\.bmp$")
TOP_STAMP = (10, 14, 12)  # blue, green, red of the first pixel of the camera's top row


def read_bmp(path):
    """(width, height, rows of (b, g, r) tuples, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM", f"{path}: not a BMP"
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, f"{path}: {bits} bits"
    stride = (width * 3 + 3) & ~3
    rows = []
    for r in range(abs(height)):
        start = offset + r * stride
        row = data[start:start + width * 3]
        rows.append([tuple(row[3 * x:3 * x + 3]) for x in range(width)])
    if height > 0:
        rows.reverse()  # bottom-up on disk
    return width, abs(height), rows


def half_level_ellipse(rows, background):
    """Centroid, D4 sigma diameters (major, minor) and the major axis's angle
    in degrees (counter-clockwise on the screen) of a Gaussian beam, from the
    pixels at or above half its peak: that region is an ellipse whose
    semi-axes are sqrt(ln 2 / 2) times the 1/e^2 radii and whose axes are the
    beam's. Far above the read noise, unlike moments over the whole frame."""
    # The peak as the brightest 3 x 3 mean: the brightest single pixel reads
    # high by the read noise.
    h, w = len(rows), len(rows[0])
    _, px, py = max((rows[y][x][1], x, y) for y in range(1, h - 1) for x in range(1, w - 1))
    peak = max(sum(rows[y + j][x + i][1] for i in (-1, 0, 1) for j in (-1, 0, 1)) / 9
               for y in range(max(1, py - 8), min(h - 1, py + 9))
               for x in range(max(1, px - 8), min(w - 1, px + 9))) - background
    pts = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p[1] - background >= peak / 2]
    n = len(pts)
    cx = sum(x for x, _ in pts) / n
    cy = sum(y for _, y in pts) / n
    xx = sum((x - cx) ** 2 for x, _ in pts) / n
    yy = sum((cy - y) ** 2 for _, y in pts) / n
    xy = sum((x - cx) * (cy - y) for x, y in pts) / n  # y up: angles as seen
    root = math.sqrt((xx - yy) ** 2 + 4 * xy * xy)
    # A filled ellipse of semi-axis a has a second moment of a^2 / 4 along it.
    to_d4s = 2 / math.sqrt(math.log(2) / 2)
    major = to_d4s * 2 * math.sqrt((xx + yy + root) / 2)
    minor = to_d4s * 2 * math.sqrt((xx + yy - root) / 2)
    angle = math.degrees(0.5 * math.atan2(2 * xy, xx - yy))
    return (cx, cy), major, minor, angle


def main():
    exe = sys.argv[1]
    out = os.path.abspath("samples")
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        os.remove(os.path.join(out, old))
    written = subprocess.run([exe, out], capture_output=True, text=True, check=True).stdout.split()
    failures = []
    names = sorted(os.listdir(out))
    if len(names) < 4 or sorted(os.path.basename(p) for p in written) != names:
        failures.append(f"files {names}, reported {written}")
    angles = set()
    for name in names:
        m = NAME.match(name)
        if not m:
            failures.append(f"{name}: name does not give the beam")
            continue
        d_major = float(m.group(1))
        d_minor = float(m.group(2) or m.group(1))
        tilt = float(m.group(3) or 0)
        saturated = bool(m.group(4))
        width, height, rows = read_bmp(os.path.join(out, name))
        if (width, height) != (640, 480):
            failures.append(f"{name}: {width} x {height}")
            continue
        if rows[0][0] != TOP_STAMP:
            failures.append(f"{name}: the camera's top row is not on top (first pixel {rows[0][0]})")
        # Background: the mean of the four 20 x 20 corners, away from the stamps.
        corner = [rows[y][x][1] for y in list(range(20, 40)) + list(range(440, 460))
                  for x in list(range(20, 40)) + list(range(600, 620))]
        background = sum(corner) / len(corner)
        full = sum(1 for row in rows for p in row if max(p) == 255)
        if saturated != (full > 100):
            failures.append(f"{name}: {full} pixels at 255")
        if saturated:
            continue  # clipped: its moments read small on purpose
        (cx, cy), major, minor, angle = half_level_ellipse(rows, background)
        report = f"{name}: centre ({cx:.1f}, {cy:.1f}), D4s {major:.1f} x {minor:.1f}, angle {angle:.1f}"
        print(report)
        if abs(major - d_major) > 0.02 * d_major or abs(minor - d_minor) > 0.02 * d_minor:
            failures.append(f"{report}: expected D4s {d_major:g} x {d_minor:g}")
        if d_major != d_minor:
            turn = (angle - tilt + 90) % 180 - 90
            if abs(turn) > 1.0:
                failures.append(f"{report}: expected angle {tilt:g}")
            angles.add(tilt)
    if len(angles) < 2:
        failures.append(f"tilts {sorted(angles)}: the samples should show several")
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
