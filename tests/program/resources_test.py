"""The program's resources change nothing of its windows: the same build with
its resource directory cut out (no manifest, so common controls 5 and no DPI
awareness) and as shipped (common controls 6, per-monitor DPI aware) show
every window at the same place and size, with the same pixels in the classic
look; under a visual theme only the push buttons take the theme's style."""

import hashlib
import os
import struct
import subprocess
import time

from harness import WINE, Program, expect, geometry, key, main, run, screenshot, wait_for_window

MAIN = "^VORNIX 7.6  2011/6/23$"
WINDOWS = [MAIN, r"^beam cross-section\(100%\)$", r"^along x\(100%\)$", r"^along y\(100%\)$",
           "^TextWindow 0$", "^ButtonBox$"]
THEME_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager"


def without_resources(exe, path):
    """A copy of the program whose header names no resource directory: Windows
    (and Wine) then find no manifest, icon or version information in it."""
    with open(exe, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    resource_entry = optional + (96 if magic == 0x10B else 112) + 2 * 8
    expect(struct.unpack_from("<II", data, resource_entry)[1] > 0, f"{exe} has no resources to remove")
    struct.pack_into("<II", data, resource_entry, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def region(path, box):
    x, y, w, h = box
    out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=60).stdout
    return out


def windows_at_rest(exe, name):
    """{window pattern: (geometry, pixels)} once the program has set itself up."""
    p = Program(exe)
    try:
        found = {w: wait_for_window(w, timeout=60)[0] for w in WINDOWS}
        time.sleep(3)  # the main window's drop animation and pause
        shot = screenshot(os.path.abspath(name + ".png"))
        seen = {}
        for pattern, window in found.items():
            box = geometry(window)
            seen[pattern] = (box, region(shot, box))
        key(found[MAIN], "x")
        expect(p.wait(20) == 0, f"{name}: X did not end the program with 0")
        return seen
    finally:
        p.kill()


def set_theme(active):
    """Switches the prefix's visual theme (Wine's default is its light theme);
    returns the value it had."""
    r = run(WINE, "reg", "query", THEME_KEY, "/v", "ThemeActive")
    before = r.stdout.split()[-1] if "ThemeActive" in r.stdout else None
    run(WINE, "reg", "add", THEME_KEY, "/v", "ThemeActive", "/d", "1" if active else "0", "/f", check=True)
    return before


def restore_theme(before):
    if before is None:
        run(WINE, "reg", "delete", THEME_KEY, "/v", "ThemeActive", "/f")
    else:
        run(WINE, "reg", "add", THEME_KEY, "/v", "ThemeActive", "/d", before, "/f")


def differences(exe, look):
    """What differs between the program with and without its resources:
    {window pattern: description}."""
    bare = without_resources(exe, os.path.abspath(os.path.join("bare", os.path.basename(exe))))
    shipped = windows_at_rest(exe, look + "_with_resources")
    plain = windows_at_rest(bare, look + "_without_resources")
    found = {}
    for pattern in WINDOWS:
        (box_a, pixels_a), (box_b, pixels_b) = shipped[pattern], plain[pattern]
        if box_a != box_b:
            found[pattern] = f"{pattern}: at {box_a} with resources, {box_b} without"
        elif pixels_a != pixels_b:
            changed = sum(1 for i in range(0, len(pixels_a), 3) if pixels_a[i:i + 3] != pixels_b[i:i + 3])
            found[pattern] = f"{pattern}: {changed} pixels differ"
    return found


def test_classic_look_resources_change_no_pixel(exe):
    # Without a theme the controls of common controls 6 draw as before, and
    # DPI awareness moves and resizes nothing.
    before = set_theme(False)
    try:
        found = differences(exe, "classic")
    finally:
        restore_theme(before)
    expect(not found, "; ".join(found.values()))


def test_themed_look_changes_only_the_push_buttons(exe):
    # Under a theme, common controls 6 draw the button box's push buttons in
    # the theme's style: that is what they are for, and it shows that the
    # manifest is read. Nothing else changes, and no window moves or changes size.
    before = set_theme(True)
    try:
        found = differences(exe, "themed")
    finally:
        restore_theme(before)
    others = [d for pattern, d in found.items() if pattern != "^ButtonBox$" or " at " in d]
    expect(not others, "; ".join(others))
    expect("^ButtonBox$" in found, "the push buttons look as without the manifest: common controls 6 not in use")


if __name__ == "__main__":
    main([test_classic_look_resources_change_no_pixel,
          test_themed_look_changes_only_the_push_buttons])
