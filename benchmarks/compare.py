#!/usr/bin/env python3
"""Runs a comparison benchmark interleaved and prints, per case, the time of
ours against the time of the alternative and their ratio: the best of the
repetitions and their median. The machine's load average comes first and last
(the ratios of the link and the queues move with it).

  benchmarks/compare.py build-release/benchmarks/proto_compare_bench [filter] [repetitions]

Benchmarks are named BM_<Work>Ours/<arg> and BM_<Work><Alternative>/<arg>."""
import json, os, re, statistics, subprocess, sys


def load():
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


binary = sys.argv[1]
flt = sys.argv[2] if len(sys.argv) > 2 else "."
reps = sys.argv[3] if len(sys.argv) > 3 else "15"
print(f"load average before: {load()}")
out = subprocess.run([binary, f"--benchmark_filter={flt}", f"--benchmark_repetitions={reps}",
                      "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05",
                      "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
times, labels = {}, {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"]
    times.setdefault(name, []).append(b["real_time"])
    labels[name] = b.get("label", "")
rows = {}
for name, ts in times.items():
    m = re.match(r"BM_(\w+?)(Ours|[A-Z]\w*)(/.*)?$", name)
    if not m:
        continue
    work, side, arg = m.group(1), m.group(2), m.group(3) or ""
    rows.setdefault((work, arg), {})[side] = (min(ts), statistics.median(ts), name)
print(f"{'work':24s} {'case':18s} {'best: ours':>15s} {'other':>21s} {'ratio':>6s}   "
      f"{'median: ours':>12s} {'other':>10s} {'ratio':>6s}")
for (work, arg), sides in sorted(rows.items()):
    ours = sides.pop("Ours", None)
    for side, (best, median, name) in sides.items():
        if ours:
            label = labels.get(ours[2]) or arg
            print(f"{work:24s} {label:18s} {ours[0]:15.1f} {side:>10s} {best:10.1f} {ours[0] / best:6.2f}   "
                  f"{ours[1]:12.1f} {median:10.1f} {ours[1] / median:6.2f}")
print(f"load average after: {load()}")
