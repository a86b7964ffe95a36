#!/usr/bin/env python3
"""The readings on pictures with independent truth, beside the project in
../shared/beams (not in a user's clone: skipped with a message when absent):

- the real camera pictures read `ok`, all but at most two, and the others
  say why (clipped, not converged, negative moments, no beam);
- synthetic beams with known D4-sigma under camera nuisances, made by
  synthetic/make_beams.py for each seed in VNX_BEAM_SEEDS (default 1,2,3):
  at least 34 of the 36 cases of every seed meet their truth;
- on the real pictures that read ok by both methods (the clean beams the
  bare procedure settles on too): a background ramp of 0-16 levels (across,
  down and along both diagonals), Gaussian noise of sigma 1.5 levels and 64
  rows or columns cut off on the side away from the beam move the diameters
  by at most 2, 3 and 1 %, and the centre by at most 1 pixel. The same
  figures for the other pictures that read ok are printed, not held to.

    shared_beams_test.py BEAM_ANALYZE_MAPS_EXE      (writes into the current folder)
"""

import csv
import io
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BEAMS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "beams"))
RAMP, NOISE, CUT = 2.0, 3.0, 1.0   # per cent the diameters may move
SHIFT = 1.0                       # pixels the centre may move


def analyze(tool, paths, method="robust"):
    out = subprocess.run([tool, "--method", method, *paths], capture_output=True, text=True, check=False).stdout
    return {os.path.basename(r["file"]): r for r in csv.DictReader(io.StringIO(out))}


def save_map(path, levels):
    from PIL import Image
    import numpy as np
    Image.fromarray(np.clip(np.rint(levels), 0, 255).astype(np.uint8)).save(path)


def grey(path):
    from PIL import Image
    import numpy as np
    return np.asarray(Image.open(path).convert("L")).astype(float)


def real_pictures(tool, work):
    names = ["hene-1280x960.png", "tem01-1280x960.png"]
    names += ["real/" + n for n in sorted(os.listdir(os.path.join(BEAMS, "real"))) if n.endswith(".png")]
    maps = []
    for n in names:
        path = os.path.join(work, os.path.basename(n)[:-4] + ".pgm")
        save_map(path, grey(os.path.join(BEAMS, n)))
        maps.append(path)
    rows = analyze(tool, maps)
    strict = analyze(tool, maps, "strict")
    failures = []
    ok = [p for p in maps if rows[os.path.basename(p)]["status"] == "ok"]
    clean = [p for p in ok if strict[os.path.basename(p)]["status"] == "ok"]
    for p in maps:
        r = rows[os.path.basename(p)]
        s = strict[os.path.basename(p)]
        print(f"  {os.path.basename(p):22s} {r['status']:16s} {r['xc']:>8s} {r['yc']:>8s} "
              f"{r['d4s_major']:>8s} x {r['d4s_minor']:>8s}  {r['angle_deg']:>7s}   strict: {s['status']:16s} "
              f"{s['d4s_major']:>8s} x {s['d4s_minor']:>8s}")
        if r["status"] not in ("ok", "clipped", "not converged", "negative moments", "no beam"):
            failures.append(f"{p}: status {r['status']}")
    print(f"  ok on {len(ok)} of {len(maps)} real pictures")
    if len(ok) < len(maps) - 2:
        failures.append(f"ok on only {len(ok)} of {len(maps)} real pictures")
    return ok, clean, rows, failures


def synthetic(tool, work, seed):
    out = os.path.join(work, f"synthetic-{seed}")
    os.makedirs(out, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(BEAMS, "synthetic", "make_beams.py"), out, str(seed)], check=True)
    with open(os.path.join(out, "truth.csv"), newline="") as f:
        truth = list(csv.DictReader(f))
    maps = []
    for t in truth:
        path = os.path.join(out, t["file"][:-4] + ".pgm")
        save_map(path, grey(os.path.join(out, t["file"])))
        maps.append(path)
    rows = analyze(tool, maps)
    met, misses = 0, []
    for t, p in zip(truth, maps):
        r = rows[os.path.basename(p)]
        if t["expect"] == "ok":
            good = r["status"] == "ok"
            why = r["status"]
            if good:
                ea = float(r["d4s_major"]) / float(t["d_major"]) - 1
                eb = float(r["d4s_minor"]) / float(t["d_minor"]) - 1
                ec = math.hypot(float(r["xc"]) - float(t["xc"]), float(r["yc"]) - float(t["yc"]))
                round_beam = float(t["d_minor"]) / float(t["d_major"]) >= 0.87
                ean = abs((float(r["angle_deg"]) - float(t["angle_deg"]) + 90) % 180 - 90)
                good = abs(ea) <= 0.02 and abs(eb) <= 0.02 and ec <= 1 and (round_beam or ean <= 2)
                why = f"major {100 * ea:+.2f} %, minor {100 * eb:+.2f} %, centre {ec:.2f} px, angle {ean:.2f}"
        else:
            good = r["status"] == t["expect"].replace("_", " ")
            why = r["status"]
        met += good
        if not good:
            misses.append(f"{t['file']} ({t['kind']}): {why}")
    print(f"  seed {seed}: {met} of {len(truth)} meet their truth" + "".join(f"\n    miss: {m}" for m in misses))
    return [] if met >= len(truth) - 2 else [f"seed {seed}: only {met} of {len(truth)}"]


def stability(tool, work, ok, clean, rows):
    import numpy as np
    rng = np.random.default_rng(11)
    failures, worst = [], {"ramp": 0.0, "noise": 0.0, "cut": 0.0, "centre": 0.0}
    others = []
    for p in ok:
        name = os.path.basename(p)
        base = rows[name]
        img = grey(p)
        h, w = img.shape
        xc, yc = float(base["xc"]), float(base["yc"])
        yy, xx = np.mgrid[0:h, 0:w]
        variants = []   # kind, tag, levels, x and y offset of the cut
        for angle in (0, 90, 45, 135):
            t = math.radians(angle)
            s = (xx - w / 2) * math.cos(t) + (yy - h / 2) * math.sin(t)
            variants.append(("ramp", f"ramp{angle}", img + 16 * (s - s.min()) / (s.max() - s.min()), 0, 0))
        variants.append(("noise", "noise", img + rng.normal(0, 1.5, img.shape), 0, 0))
        variants.append(("cut", "cut-x", img[:, :w - 64] if xc < w / 2 else img[:, 64:], 0 if xc < w / 2 else 64, 0))
        variants.append(("cut", "cut-y", img[:h - 64, :] if yc < h / 2 else img[64:, :], 0, 0 if yc < h / 2 else 64))
        paths = []
        for _, tag, levels, _, _ in variants:
            paths.append(os.path.join(work, f"{name[:-4]}-{tag}.pgm"))
            save_map(paths[-1], levels)
        got = analyze(tool, paths)
        for (kind, tag, _, dx, dy), path in zip(variants, paths):
            r = got[os.path.basename(path)]
            held = p in clean
            if r["status"] != "ok":
                (failures if held else others).append(f"{name} {tag}: {r['status']}")
                continue
            moved = max(abs(float(r[k]) / float(base[k]) - 1) * 100 for k in ("d4s_major", "d4s_minor"))
            centre = math.hypot(float(r["xc"]) + dx - xc, float(r["yc"]) + dy - yc)
            if held:
                worst[kind] = max(worst[kind], moved)
                worst["centre"] = max(worst["centre"], centre)
            limit = {"ramp": RAMP, "noise": NOISE, "cut": CUT}[kind]
            if moved > limit or centre > SHIFT:
                (failures if held else others).append(f"{name} {tag}: diameters moved {moved:.2f} % (at most {limit} %), "
                                                      f"centre {centre:.2f} px")
    print(f"  held to the bounds: {', '.join(os.path.basename(p) for p in clean)}")
    print("  largest moves over them: " +
          ", ".join(f"{k} {v:.2f} {'px' if k == 'centre' else '%'}" for k, v in worst.items()))
    for o in others:
        print(f"  beyond the bounds, not held (a picture the bare procedure does not settle on): {o}")
    return failures


def main():
    tool = os.path.abspath(sys.argv[1])
    if not os.path.isdir(BEAMS):
        print(f"skipped: {BEAMS} is not there (it sits beside the project in our checkouts)")
        return 0
    try:
        import numpy  # noqa: F401
        import PIL    # noqa: F401
    except ImportError:
        print(f"skipped: {sys.executable} has no numpy or PIL (tools/setup installs python3-numpy and python3-pil)")
        return 0
    work = os.path.abspath("shared-beams")
    os.makedirs(work, exist_ok=True)
    print("real camera pictures:")
    ok, clean, rows, failures = real_pictures(tool, work)
    print("synthetic beams with known truth:")
    for seed in [int(s) for s in os.environ.get("VNX_BEAM_SEEDS", "1,2,3").split(",") if s.strip()]:
        failures += synthetic(tool, work, seed)
    print("stability of the real pictures that read ok:")
    failures += stability(tool, work, ok, clean, rows)
    for f in failures:
        print(f"FAIL {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
