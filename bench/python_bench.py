#!/usr/bin/python3
"""What a search costs through the Python module beyond the search itself, and
whether two Python threads search at once (the module releases the lock).

Usage (from the source folder, after building zorn_depth_python):
    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [STEREO_DIR] [--repeat N]

For teddy and aloe it prints, as medians of N calls:
  call    the whole search() call, as Python sees it;
  search  SearchRows (or RefineRows) alone, timed inside the module;
  frames  the arrays taken into the working state's frames;
  depths  the depth map copied out into the numpy array;
  overhead = call - search, absolute and as a share;
  cold    one call with no kept working state (release_memory() first): the
          price of a fresh state's first touch of its pages.
Then two searches of one thread each, one after the other and in two Python
threads at once (wall and CPU time: CPU over wall above 1 shows them
overlapping), and the longest wait of a Python thread that ticks every
millisecond beside a refined search (the whole search, were the lock held).
Nothing is asserted: the machine may be shared.
"""

import argparse
import pathlib
import resource
import statistics
import sys
import threading
import time

import numpy as np

import zorn_depth

LONGEST = 148  # the longest admissible search


def read_pgm(path):
    data = path.read_bytes()
    magic, width, height, _ = data.split(maxsplit=4)[:4]
    assert magic == b"P5"
    width, height = int(width), int(height)
    return np.frombuffer(data[-width * height :], np.uint8).reshape(height, width)


def fair_area(folder, scale, far, near):
    """The suggested area, or, where the true range is longer than one search,
    the admissible one that holds the most visible pixels' true offsets."""
    if near - far <= LONGEST:
        return (far, 0), (near, 0)
    truth = read_pgm(folder / "gt_right.pgm")[read_pgm(folder / "mask_right.pgm") == 255] / scale
    counts = [np.count_nonzero((truth >= x) & (truth <= x + LONGEST)) for x in range(far, near - LONGEST + 1)]
    start = far + int(np.argmax(counts))
    return (start, 0), (start + LONGEST, 0)


def median_times(left, right, far, near, repeat, **options):
    calls, inside = [], []
    for _ in range(repeat):
        start = time.perf_counter()
        _, seconds = zorn_depth._search_timed(left, right, far, near, **options)
        calls.append(time.perf_counter() - start)
        inside.append(seconds)
    pick = lambda key: statistics.median(s[key] for s in inside)  # noqa: E731
    return statistics.median(calls), pick("search"), pick("frames"), pick("depths")


def ms(seconds):
    return f"{seconds * 1000:8.2f} ms"


def bench_scene(folder, scale, far, near, repeat):
    left, right, _ = zorn_depth.load_pair(folder / "left.bmp", folder / "right.bmp")
    far, near = fair_area(folder, scale, far, near)
    print(f"\n{folder.name}: {left.shape[1]} x {left.shape[0]}, far {far}, near {near}")
    for label, options in [("fast", {}), ("fast, 1 thread", {"threads": 1}), ("refined", {"refine": True})]:
        zorn_depth._search_timed(left, right, far, near, **options)  # warm the kept state
        call, search, frames, depths = median_times(left, right, far, near, repeat, **options)
        over = call - search
        print(f"  {label:15} call {ms(call)}  search {ms(search)}  frames {ms(frames)}  depths {ms(depths)}"
              f"  overhead {ms(over)} ({100 * over / call:4.1f} %)")
    colds = []
    for _ in range(repeat):
        zorn_depth.release_memory()
        start = time.perf_counter()
        zorn_depth.search(left, right, far, near)
        colds.append(time.perf_counter() - start)
    print(f"  {'fast, cold':15} call {ms(statistics.median(colds))}  (a new working state every call)")
    return left, right, far, near


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def bench_two_threads(left, right, far, near, repeat):
    search = lambda: zorn_depth.search(left, right, far, near, threads=1)  # noqa: E731

    def both_at_once():
        workers = [threading.Thread(target=search) for _ in range(2)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()

    both_at_once()  # two kept working states
    for label, run in [("one after the other", lambda: (search(), search())), ("in two threads at once", both_at_once)]:
        walls, cpus = [], []
        for _ in range(repeat):
            cpu, start = cpu_seconds(), time.perf_counter()
            run()
            walls.append(time.perf_counter() - start)
            cpus.append(cpu_seconds() - cpu)
        wall, cpu = statistics.median(walls), statistics.median(cpus)
        print(f"two searches of one thread each, {label:22}: wall {ms(wall)}, cpu {ms(cpu)} (cpu/wall {cpu / wall:.2f})")


def bench_lock_released(left, right, far, near):
    """The longest a Python thread that wakes every millisecond waits while a
    refined search runs beside it: the whole search if the lock were held."""
    gaps, done = [], threading.Event()

    def ticker():
        last = time.perf_counter()
        while not done.is_set():
            time.sleep(0.001)
            now = time.perf_counter()
            gaps.append(now - last)
            last = now

    tick = threading.Thread(target=ticker)
    tick.start()
    start = time.perf_counter()
    zorn_depth.search(left, right, far, near, refine=True)
    took = time.perf_counter() - start
    done.set()
    tick.join()
    print(f"refined search {ms(took)}; another Python thread's longest wait meanwhile {ms(max(gaps))}")


def main():
    source = pathlib.Path(__file__).resolve().parents[1]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("stereo", nargs="?", default=source.parent / "shared" / "testdata" / "stereo",
                        type=pathlib.Path)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    scenes = [("teddy", 4, 14, 53), ("aloe", 1, 37, 211)]
    found = [s for s in scenes if (args.stereo / s[0] / "left.bmp").is_file()]
    if not found:
        print(f"no stereo pairs in {args.stereo}")
        return 0
    pairs = [bench_scene(args.stereo / name, scale, far, near, args.repeat) for name, scale, far, near in found]
    print()
    bench_two_threads(*pairs[0], args.repeat)  # the smaller pair: teddy
    bench_lock_released(*pairs[-1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
