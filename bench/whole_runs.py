#!/usr/bin/env python3
"""Search speed as a user waits for it: whole zorn-cli processes.

Each figure is the best of five whole runs minus the best of five runs of the
same process refused right after loading (far = near), so it holds everything a
search costs, fixed costs included, and nothing of the loading.  Prints one
Markdown table, then the busy-machine case, the window's longest stall during
a search under Xvfb (zorn_window_gaps) and the peer (zorn_stereobm) when they
were built.

    flock /tmp/zorn-cpu.lock bench/whole_runs.py build

The busy-machine case starts two spinning processes of its own for a bounded
time and stops them before the script goes on.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STEREO = ROOT.parent / "shared" / "testdata" / "stereo"
REPEATS = 5
BUSY_REPEATS = 9
LITERAL_LIMIT_SECONDS = 60.0
# The literal engine evaluates about 3 x 10^7 pixel candidates a second on
# this machine; cases it would need more than a minute for are not run.
LITERAL_RATE_GUESS = 3.0e7
CLOCK_HZ = 2.1e9  # nominal clock of the development machine, for cycles per evaluation


def run(cli, left, right, far, near, *extra, check=True):
    command = [str(cli), "-q", "--far", far, "--near", near, *extra, str(left), str(right)]
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if check and done.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit {done.returncode}: {done.stderr}")
    return seconds


def best(repeats, *args, **kwargs):
    return min(run(*args, **kwargs) for _ in range(repeats))


def loading(cli, left, right, repeats=REPEATS):
    """The same process refused right after loading: far = near."""
    return best(repeats, cli, left, right, "0,0", "0,0", check=False)


def candidates(far, near):
    fx, fy = map(int, far.split(","))
    nx, ny = map(int, near.split(","))
    return (abs(nx - fx) + 1) * (abs(ny - fy) + 1)


def bmp_size(path):
    header = Path(path).read_bytes()[:26]
    return int.from_bytes(header[18:22], "little"), abs(int.from_bytes(header[22:26], "little", signed=True))


def scaled_pair(folder, width, height):
    """art_full scaled up by nearest neighbour (ImageMagick's point filter)."""
    pair = []
    for side in ("left", "right"):
        out = Path(folder) / f"art_full_{width}x{height}_{side}.bmp"
        subprocess.run(["convert", str(STEREO / "art_full" / f"{side}.bmp"), "-filter", "point", "-resize",
                        f"{width}x{height}!", "-type", "truecolor", f"BMP3:{out}"], check=True)
        pair.append(out)
    return pair


def rate(evaluations, seconds):
    return f"{evaluations / seconds / 1e9:.2f} x 10^9/s ({seconds * 1000:.0f} ms)"


def table_rows(cli, big):
    scene = lambda name: (STEREO / name / "left.bmp", STEREO / name / "right.bmp")
    return [
        ("art_full, 31 horizontal offsets (10,0 .. 40,0), R 3", scene("art_full"), "10,0", "40,0"),
        ("art_full, 64 horizontal offsets (0,0 .. 63,0), R 3", scene("art_full"), "0,0", "63,0"),
        ("aloe, 104 x 7 offsets (37,-3 .. 140,3), R 3", scene("aloe"), "37,-3", "140,3"),
        ("2048 x 1536 art_full, 105 x 105 offsets (0,-52 .. 104,52), R 3", big, "0,-52", "104,52"),
    ]


def print_table(cli, big):
    print("| case | literal | fast | ratio |")
    print("|---|---|---|---|")
    for label, (left, right), far, near in table_rows(cli, big):
        width, height = bmp_size(left)
        evaluations = (height - 2 * 3 - 1) * width * candidates(far, near)
        load = loading(cli, left, right)
        fast = best(REPEATS, cli, left, right, far, near) - load
        literal_cell, ratio_cell = "not run (over a minute)", ""
        if evaluations / LITERAL_RATE_GUESS < LITERAL_LIMIT_SECONDS:
            repeats = REPEATS if evaluations / LITERAL_RATE_GUESS < 5 else 1
            literal = best(repeats, cli, left, right, far, near, "--engine", "literal") - load
            literal_cell, ratio_cell = rate(evaluations, literal), f"{literal / fast:.0f}x"
        print(f"| {label} | {literal_cell} | {rate(evaluations, fast)} | {ratio_cell} |", flush=True)
        if candidates(far, near) > 10000:
            cycles = fast * CLOCK_HZ * 2 / evaluations
            print(f"|   cycles per evaluation at {CLOCK_HZ / 1e9:.1f} GHz, both cores: {cycles:.2f} | | | |")
    left, right = STEREO / "aloe" / "left.bmp", STEREO / "aloe" / "right.bmp"
    print(f"| loading the aloe pair (the refused run itself) | | {loading(cli, left, right) * 1000:.0f} ms | |")


def busy_case(cli):
    """teddy, 31 offsets, while two spinning processes keep both cores busy."""
    left, right = STEREO / "teddy" / "left.bmp", STEREO / "teddy" / "right.bmp"
    search = lambda *extra: run(cli, left, right, "10,0", "40,0", *extra)
    refused = lambda: run(cli, left, right, "0,0", "0,0", check=False)
    quiet = [search() for _ in range(BUSY_REPEATS)]
    quiet_load = [refused() for _ in range(BUSY_REPEATS)]
    spinners = [subprocess.Popen(["timeout", "120", "sh", "-c", "while :; do :; done"]) for _ in range(2)]
    try:
        time.sleep(0.5)
        runs = {"every core": [], "--threads 1": [], "literal": [], "refused": []}
        # Interleaved, so that each kind of run meets the same load.
        for _ in range(BUSY_REPEATS):
            runs["every core"].append(search())
            runs["--threads 1"].append(search("--threads", "1"))
            runs["literal"].append(search("--engine", "literal"))
            runs["refused"].append(refused())
    finally:
        for spinner in spinners:
            spinner.terminate()
            spinner.wait()
    median = statistics.median
    ms = lambda values, load: f"{median(values) * 1000:.0f} ms (search {(median(values) - load) * 1000:.0f} ms)"
    busy_load = median(runs["refused"])
    print(f"\nteddy, 31 offsets (10,0 .. 40,0), R 3, whole process, medians of {BUSY_REPEATS} "
          f"(search: minus the median refused run under the same load)")
    print(f"- quiet: {ms(quiet, median(quiet_load))}")
    print("- two spinning processes: " +
          ", ".join(f"{kind} {ms(runs[kind], busy_load)}" for kind in ("every core", "--threads 1", "literal")))


def window_gaps(build, big):
    """The window's search under Xvfb: the longest gap between two processed events."""
    gaps = Path(build) / "bench" / "zorn_window_gaps"
    if not gaps.exists() or not shutil.which("xvfb-run"):
        print("\nzorn_window_gaps or xvfb-run missing: no figure for the window")
        return
    print()
    subprocess.run(["xvfb-run", "-a", str(gaps), str(big[0]), str(big[1]), "0", "-52", "104", "52"],
                   check=True, stderr=subprocess.DEVNULL)


def peer(build):
    stereobm = Path(build) / "bench" / "zorn_stereobm"
    if not stereobm.exists():
        print("\nzorn_stereobm was not built (OpenCV not found): no peer figure")
        return
    subprocess.run([str(stereobm)], check=True)


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build")
    cli = build / "cli" / "zorn-cli"
    if not STEREO.is_dir():
        sys.exit(f"{STEREO}: the real stereo pairs are not beside the clone")
    folder = tempfile.mkdtemp(prefix="zorn-whole-runs-")
    try:
        big = scaled_pair(folder, 2048, 1536)
        print_table(cli, big)
        busy_case(cli)
        window_gaps(build, big)
        peer(build)
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
