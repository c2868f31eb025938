#!/usr/bin/python3
"""Measures the talvor module against what it is built on, and prints each
figure beside its floor; it asserts nothing.

- load of the largest map in a fresh process, against the editor's own load
  (map_benchmark --load-only), and its peak memory beyond the grid;
- save, against the editor's Save (map_benchmark --save-only);
- the memory that m.cells and a write through it take (none: they are views);
- a whole-map numpy edit through m.cells, against the same edit on a plain
  numpy array of the same dtype and size;
- four threads loading four 2000 x 2000 maps, against one load after another;
- check, diff and merge of paths, against tlvtool on the same files.

The steps run in interleaved rounds, so a busy moment touches all alike;
each figure is the median with the least and the most.

  python_benchmark.py --map-benchmark PATH --tlvtool PATH [--size N] [--runs R] [--dir FOLDER] [--pause S]
  (run with PYTHONPATH naming the built package, as the build's python_benchmark target does)
"""

import argparse
import os
import pathlib
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

import talvor

MIB = 1 << 20


def rss_mib() -> float:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / MIB


def peak_mib() -> float:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


class Series:
    def __init__(self):
        self.values = []

    def add(self, value: float) -> None:
        self.values.append(value)

    def median(self) -> float:
        return statistics.median(self.values)

    def text(self, unit: str = "s") -> str:
        return f"{self.median():7.3f} {unit} [{min(self.values):.3f}-{max(self.values):.3f}]"


def settle(seconds: float) -> None:
    """Lets the system finish what the step before left: the writing of a
    saved file, the freeing of a grid and of a replaced file's blocks."""
    if seconds > 0:
        os.sync()
        time.sleep(seconds)


def warm(path: pathlib.Path) -> None:
    """Reads the file through, so that each step finds it in the page cache."""
    with open(path, "rb", buffering=0) as f:
        while f.read(8 * MIB):
            pass


def child(*command) -> list[str]:
    run = subprocess.run([str(c) for c in command], capture_output=True, text=True, check=True)
    return run.stdout.split()


def timed_child(command) -> tuple[float, float]:
    """Wall seconds and peak MiB of a command in a process of its own. The
    peak is what GNU time reports of its own child, which forks from a
    small process: a child of this one would be charged this one's memory."""
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", *[str(c) for c in command]],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if run.returncode not in (0, 1, 4):  # merged with conflicts, maps that differ
        raise RuntimeError(f"{command} exited with {run.returncode}: {run.stderr}")
    return seconds, int(run.stderr.split()[-1]) / 1024


def realistic(size: int, seed: int) -> talvor.Map:
    """Walls with textures, floor with power-ups, spawns, lava and ice, in a ring."""
    m = talvor.Map(size, size, name="Bench", textures=[f"t{i}.bmp" for i in range(12)])
    c = m.cells
    rng = np.random.default_rng(seed)
    for x0 in range(0, size, 1000):  # column blocks keep the random arrays small
        block = c[x0:x0 + 1000]
        r = rng.integers(0, 1 << 24, size=block.shape, dtype=np.int32)
        inside = ~block["wall"]
        walls = inside & (r % 100 < 30)
        block["wall"] |= walls
        block["top"] = np.where(inside, r % 12, block["top"])
        block["north"] = np.where(walls, (r >> 4) % 12, 0)
        block["south"] = block["north"]
        block["indestructible"] |= walls & ((r >> 12) % 4 == 0)
        floor = inside & ~walls
        r = rng.integers(0, 1 << 24, size=block.shape, dtype=np.int32)  # apart from the walls' draw
        kinds = np.where(floor & ((r >> 4) % 50 == 0), 1 + (r >> 10) % 17, 0)
        block["power_type"] = kinds
        block["power"] = kinds != 0
        block["spawn"] = floor & ((r >> 6) % 200 == 0)
        block["lava"] = floor & ((r >> 7) % 40 == 0)
        block["ice"] = floor & ((r >> 9) % 40 == 0)
    return m


# A child's peak is its VmHWM, which starts anew at exec: ru_maxrss would
# count the parent's memory at the fork.
HIGH_WATER = """
def peak():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
"""

LOAD_CHILD = HIGH_WATER + """
import sys, time
import numpy, talvor
base = peak()
start = time.perf_counter()
m = talvor.load(sys.argv[1])
seconds = time.perf_counter() - start
print(seconds, peak(), base)
"""

SAVE_CHILD = """
import sys, time, warnings
import talvor
m = talvor.load(sys.argv[1])
start = time.perf_counter()
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    m.save(sys.argv[2])
print(time.perf_counter() - start)
"""

PATHS_CHILD = HIGH_WATER + """
import sys, time, warnings
import talvor
base = peak()
what, files = sys.argv[1], sys.argv[2:]
start = time.perf_counter()
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    if what == "check":
        talvor.check(files[0])
    elif what == "diff":
        talvor.diff(files[0], files[1], limit=100)
    else:
        talvor.merge(files[0], files[1], files[2], out=files[3])
print(time.perf_counter() - start, peak(), base)
"""


def python_child(script: str, *args) -> list[float]:
    return [float(v) for v in child(sys.executable, "-c", script, *args)]


def measure_views_and_edit(m: talvor.Map, runs: int) -> tuple[float, Series, Series]:
    """The memory a view and a write through it take, and the whole-map edit
    through the map beside the same edit on a plain array."""
    before = rss_mib()
    c = m.cells
    c["wall"][1:m.width - 1, m.height // 2] = True
    view_mib = rss_mib() - before
    plain = np.array(c)  # a copy of the same dtype and size
    edit_map, edit_plain = Series(), Series()
    i, j = 3, 11
    for _ in range(runs):
        for cells, series in ((c, edit_map), (plain, edit_plain)):
            start = time.perf_counter()
            cells["top"][cells["wall"] & (cells["top"] == i)] = j
            series.add(time.perf_counter() - start)
            cells["top"][cells["wall"] & (cells["top"] == j)] = i
    return view_mib, edit_map, edit_plain


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--map-benchmark", required=True)
    parser.add_argument("--tlvtool", required=True)
    parser.add_argument("--size", type=int, default=9999)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--dir", default=tempfile.gettempdir())
    parser.add_argument("--pause", type=float, default=0.0, help="seconds to wait (after a sync) before each load and save")
    args = parser.parse_args()

    folder = pathlib.Path(tempfile.mkdtemp(prefix="talvor-bench-", dir=args.dir))
    big = folder / "big.tlv"
    saved = folder / "saved.tlv"
    print(f"Making a {args.size} x {args.size} map in {folder} ...", flush=True)
    m = realistic(args.size, 1)
    m.save(big)
    grid_mib = m.width * m.height * talvor.CELL.itemsize / MIB
    view_mib, edit_map, edit_plain = measure_views_and_edit(m, args.runs)
    del m

    # The maps the threads read.
    small = []
    for k in range(4):
        path = folder / f"small{k}.tlv"
        realistic(2000, 10 + k).save(path)
        small.append(path)

    load_editor, load_python, load_extra = Series(), Series(), Series()
    save_editor, save_python = Series(), Series()
    threads_one_by_one, threads_four = Series(), Series()
    tool = {name: (Series(), Series()) for name in ("check", "diff", "merge")}
    module = {name: (Series(), Series()) for name in ("check", "diff", "merge")}
    for round_ in range(args.runs):
        print(f"Round {round_ + 1} of {args.runs}, loads and saves ...", flush=True)
        # Each pair in turn, the order swapped every round: the first of
        # two runs may pay for the memory and the disk the step before
        # left behind.
        def editor_load():
            load_editor.add(float(child(args.map_benchmark, "--load-only", big)[0]))

        def python_load():
            seconds, peak, _ = python_child(LOAD_CHILD, big)
            load_python.add(seconds)
            load_extra.add(peak - grid_mib)

        def editor_save():
            save_editor.add(float(child(args.map_benchmark, "--save-only", big, saved)[0]))

        def python_save():
            save_python.add(python_child(SAVE_CHILD, big, saved)[0])

        for pair in ((editor_load, python_load), (editor_save, python_save)):
            for step in (pair if round_ % 2 == 0 else reversed(pair)):
                settle(args.pause)
                warm(big)
                step()

        start = time.perf_counter()
        for path in small:
            talvor.load(path)
        threads_one_by_one.add(time.perf_counter() - start)
        start = time.perf_counter()
        workers = [threading.Thread(target=talvor.load, args=(path,)) for path in small]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        threads_four.add(time.perf_counter() - start)
    saved.unlink()

    # The files the path functions read, made once the loads and saves are
    # measured: with them the page cache may no longer hold the map.
    changed = folder / "changed.tlv"
    ours, theirs, merged = folder / "ours.tlv", folder / "theirs.tlv", folder / "merged.tlv"
    for path in (changed, ours, theirs):
        subprocess.run([args.tlvtool, "copy", big, path], check=True)
    for path, x in ((changed, 17), (ours, 23), (theirs, 29)):
        edited = talvor.load(path)
        edited.cells["top"][x::997, 5::1009] = 7
        edited.save(path)
        del edited
    commands = {
        "check": ([args.tlvtool, "check", big], [big]),
        "diff": ([args.tlvtool, "diff", big, changed, "--limit", "100"], [big, changed]),
        "merge": ([args.tlvtool, "merge", big, ours, theirs, "-o", merged], [big, ours, theirs, merged]),
    }
    for round_ in range(args.runs):
        print(f"Round {round_ + 1} of {args.runs}, the path functions ...", flush=True)
        for name, (command, files) in commands.items():
            def tool_run():
                seconds, peak = timed_child(command)
                tool[name][0].add(seconds)
                tool[name][1].add(peak)

            def module_run():
                seconds, peak, base = python_child(PATHS_CHILD, name, *files)
                module[name][0].add(seconds)
                module[name][1].add(peak - base)

            for step in ((tool_run, module_run) if round_ % 2 == 0 else (module_run, tool_run)):
                step()

    def ratio(a: Series, b: Series) -> str:
        """The median of the rounds' ratios, each round's pair taken
        together: a busy moment of the machine touches both alike."""
        pairs = [x / y for x, y in zip(a.values, b.values)]
        return f"{statistics.median(pairs):5.2f} x"

    print()
    print(f"The largest map: {args.size} x {args.size}, {big.stat().st_size / MIB:.0f} MiB of file, "
          f"a {grid_mib:.0f} MiB grid; {args.runs} rounds")
    print(f"{'step':38} {'figure':28} {'floor':28} ratio   target")
    print(f"{'talvor.load':38} {load_python.text():28} {'editor load ' + load_editor.text():28} "
          f"{ratio(load_python, load_editor)}  <= 1.05")
    print(f"{'  peak memory beyond the grid':38} {load_extra.text('MiB'):28} {'':28} {'':7}  <= 96 MiB "
          "(the interpreter and numpy included)")
    print(f"{'Map.save':38} {save_python.text():28} {'editor Save ' + save_editor.text():28} "
          f"{ratio(save_python, save_editor)}  <= 1.05")
    print(f"{'m.cells and a write through it':38} {view_mib:7.1f} MiB resident {'':16} {'':28} {'':7}  0")
    print(f"{'numpy edit through m.cells':38} {edit_map.text():28} {'plain array ' + edit_plain.text():28} "
          f"{ratio(edit_map, edit_plain)}  <= 2")
    print(f"{'4 threads, 4 loads of 2000 x 2000':38} {threads_four.text():28} "
          f"{'in turn ' + threads_one_by_one.text():28} {ratio(threads_four, threads_one_by_one)}  <= 0.6")
    for name in ("check", "diff", "merge"):
        print(f"{'talvor.' + name + ' of paths':38} {module[name][0].text():28} "
              f"{'tlvtool ' + tool[name][0].text():28} {ratio(module[name][0], tool[name][0])}  <= 1.05")
        print(f"{'  peak memory':38} {module[name][1].text('MiB'):28} {'tlvtool ' + tool[name][1].text('MiB'):28} "
              f"{ratio(module[name][1], tool[name][1])}  <= 1.05 (beyond the interpreter)")
    for path in folder.iterdir():
        path.unlink()
    folder.rmdir()
    return 0


if __name__ == "__main__":
    sys.exit(main())
