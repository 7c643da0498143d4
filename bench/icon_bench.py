#!/usr/bin/python3
"""Builds the same seven-size icon with tavrenso, ImageMagick and Pillow, and
splits ImageMagick's icon with tavrenso and icotool. Prints the median wall
time and peak memory of each, and the ratios, all measured in this one run.
The tools take turns run by run, so a busy moment on the machine falls on all
of them alike. Builds and splits are also timed pinned to one core
(taskset -c 0).

usage: bench/icon_bench.py [--tavrenso PATH] [--runs N] [--workdir DIR] [--only split|scaling]

--only split times the two split rows alone (ImageMagick still builds the icon
to split, once, untimed).
--only scaling times tavrenso's seven-size build from sources of 512x512 to
8192x8192 (ImageMagick enlarges or shrinks the 2048x2048 source to each, once,
untimed), on one core and on all, with peak memory.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [256, 128, 64, 48, 32, 24, 16]
GNU_TIME = "/usr/bin/time"


def make_source(path, side=2048):
    """A 2048x2048 RGBA PNG with gradients, detail and soft transparency."""
    from PIL import Image, ImageDraw
    img = Image.new("RGBA", (side, side))
    px = img.load()
    for y in range(side):
        for x in range(side):
            r = (x * 255) // (side - 1)
            g = (y * 255) // (side - 1)
            b = ((x ^ y) & 0xFF)
            dx, dy = x - side / 2, y - side / 2
            d = (dx * dx + dy * dy) ** 0.5 / (side / 2)
            a = 255 if d < 0.8 else max(0, int(255 * (1.0 - (d - 0.8) / 0.2)))
            px[x, y] = (r, g, b, a)
    draw = ImageDraw.Draw(img)
    for i in range(0, side, 64):
        draw.line([(i, 0), (side - 1 - i, side - 1)], fill=(255, 255, 255, 255), width=3)
    img.save(path)


def measure(cmd, cwd):
    """Runs cmd once; returns (seconds, peak KiB)."""
    start = time.perf_counter()
    res = subprocess.run([GNU_TIME, "-f", "%M"] + cmd, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if res.returncode != 0:
        sys.exit("command failed (%d): %s\n%s" % (res.returncode, " ".join(cmd), res.stderr))
    peak = int(res.stderr.strip().splitlines()[-1])
    return elapsed, peak


def medians_of(cases, cwd, runs):
    """Runs every case once per round, `runs` rounds. Gives per case label
    the median time and the largest peak."""
    times = {label: [] for label, _, _ in cases}
    peaks = {label: [] for label, _, _ in cases}
    for _ in range(runs):
        for label, cmd, before in cases:
            if before:
                before()
            t, m = measure(cmd, cwd)
            times[label].append(t)
            peaks[label].append(m)
    return [(label, statistics.median(times[label]), max(peaks[label])) for label, _, _ in cases]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavrenso", default=os.path.join(root, "build", "tavrenso", "tavrenso"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--workdir")
    ap.add_argument("--only", choices=["split", "scaling"])
    args = ap.parse_args()
    tav = os.path.abspath(args.tavrenso)
    if not os.access(tav, os.X_OK):
        sys.exit("no tavrenso at %s (build first)" % tav)

    work = args.workdir or tempfile.mkdtemp(prefix="icon-bench-")
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "big.png")
    if not os.path.exists(src):
        make_source(src)

    m_switch = "/m:[0]<%d>" % (len(SIZES) - 1)
    r_switch = "/r:" + ",".join("[%d]{%d,%d}" % (i, s, s) for i, s in enumerate(SIZES))
    pil_sizes = ", ".join("(%d, %d)" % (s, s) for s in SIZES)
    pil_code = ("from PIL import Image; Image.open('big.png').save('pil.ico', sizes=[%s])" % pil_sizes)
    split_dir = os.path.join(work, "split")

    def fresh_split_dir():
        shutil.rmtree(split_dir, ignore_errors=True)
        os.makedirs(split_dir)

    if args.only == "scaling":
        scaling(tav, work, src, m_switch, r_switch, args.runs)
        return

    one_core = ["/usr/bin/taskset", "-c", "0"]
    tav_build = [tav, "/t:icon", "/i:big.png", m_switch, r_switch, "/o:tav.ico"]
    im_build = ["/usr/bin/convert", "big.png", "-define", "icon:auto-resize=" + ",".join(map(str, SIZES)), "im.ico"]
    builds = [
        ("tavrenso /t:icon", tav_build, None),
        ("tavrenso /t:icon2", [tav, "/t:icon2", "/i:big.png", m_switch, r_switch, "/o:tav2.ico"], None),
        ("ImageMagick convert", im_build, None),
        ("Pillow", ["/usr/bin/python3", "-c", pil_code], None),
        ("tavrenso /t:icon, 1 core", one_core + tav_build, None),
        ("ImageMagick, 1 core", one_core + im_build, None),
        ("tavrenso (banner)", [tav], None),
    ]
    if args.only == "split":
        rows = []
        if not os.path.exists(os.path.join(work, "im.ico")):
            measure(im_build, work)
    else:
        rows = medians_of(builds, work, args.runs)
    # ImageMagick's icon: one PNG entry (256) and six bitmap entries.
    tav_split = [tav, "/i:im.ico", "/s:split"]
    ico_split = ["/usr/bin/icotool", "-x", "-o", "split", "im.ico"]
    splits = [
        ("tavrenso /s", tav_split, fresh_split_dir),
        ("icotool -x", ico_split, fresh_split_dir),
        ("tavrenso /s, 1 core", one_core + tav_split, fresh_split_dir),
        ("icotool -x, 1 core", one_core + ico_split, fresh_split_dir),
    ]
    rows += medians_of(splits, work, args.runs)

    print("cores: %d, runs per tool: %d (tools take turns), source: 2048x2048 RGBA PNG, sizes: %s"
          % (os.cpu_count(), args.runs, ",".join(map(str, SIZES))))
    print("%-26s %12s %14s" % ("tool", "median ms", "peak MiB"))
    for label, t, m in rows:
        print("%-26s %12.1f %14.1f" % (label, t * 1000, m / 1024))
    by = {label: (t, m) for label, t, m in rows}
    split_ratios = [("time tavrenso /s / icotool -x = %.3f" % (by["tavrenso /s"][0] / by["icotool -x"][0])),
                    ("time tavrenso /s / icotool -x = %.3f (both on 1 core)"
                     % (by["tavrenso /s, 1 core"][0] / by["icotool -x, 1 core"][0]))]
    if args.only == "split":
        print()
        print("\n".join(split_ratios))
        return
    im_t = by["ImageMagick convert"][0]
    print()
    for name in ("tavrenso /t:icon", "tavrenso /t:icon2", "Pillow"):
        print("time %-26s / ImageMagick = %.3f" % (name, by[name][0] / im_t))
    print("time %-26s / ImageMagick = %.3f (both on 1 core)"
          % ("tavrenso /t:icon, 1 core", by["tavrenso /t:icon, 1 core"][0] / by["ImageMagick, 1 core"][0]))
    print("\n".join(split_ratios))
    # Memory budget: the seven images the command line holds at full size
    # (/m makes six copies of the 2048x2048 source before /r shrinks them),
    # one more, and the process's baseline.
    image_mib = 2048 * 2048 * 4 / 1048576
    budget = 8 * image_mib + by["tavrenso (banner)"][1] / 1024
    for name in ("tavrenso /t:icon", "tavrenso /t:icon2"):
        print("peak %-18s = %.1f MiB of a %.1f MiB budget" % (name, by[name][1] / 1024, budget))

SCALING_SIDES = [512, 1024, 2048, 4096, 8192]


def scaling(tav, work, src, m_switch, r_switch, runs):
    """The seven-size build from each side, on one core and on all."""
    one_core = ["/usr/bin/taskset", "-c", "0"]
    print("cores: %d, runs per case: %d (cases take turns), sizes: %s"
          % (os.cpu_count(), runs, ",".join(map(str, SIZES))))
    print("%6s %14s %14s %12s %10s %12s" % ("side", "1 core ms", "all cores ms", "all / one", "peak MiB",
                                            "budget MiB"))
    for side in SCALING_SIDES:
        name = "scale_%d.png" % side
        path = os.path.join(work, name)
        if not os.path.exists(path):
            subprocess.run(["/usr/bin/convert", src, "-resize", "%dx%d!" % (side, side), "-depth", "8",
                            "PNG32:" + path], check=True)
        build = [tav, "/t:icon", "/i:" + name, m_switch, r_switch, "/o:scale.ico"]
        rows = {label: (t, m) for label, t, m in
                medians_of([("one", one_core + build, None), ("all", build, None)], work, runs)}
        one, every = rows["one"], rows["all"]
        # The decoded source plus 64 MiB.
        budget = side * side * 4 / 1048576 + 64
        print("%6d %14.1f %14.1f %12.2f %10.1f %12.1f" % (side, one[0] * 1000, every[0] * 1000,
                                                        every[0] / one[0], max(one[1], every[1]) / 1024, budget))


if __name__ == "__main__":
    main()
