#!/usr/bin/env python3
"""Runs a comparison benchmark interleaved and prints, per case, the best
time of ours against the best time of the alternative and their ratio.

  benchmarks/compare.py build-release/benchmarks/proto_compare_bench [filter] [repetitions]

Benchmarks are named BM_<Work>Ours/<arg> and BM_<Work><Alternative>/<arg>."""
import json, re, subprocess, sys

binary = sys.argv[1]
flt = sys.argv[2] if len(sys.argv) > 2 else "."
reps = sys.argv[3] if len(sys.argv) > 3 else "15"
out = subprocess.run([binary, f"--benchmark_filter={flt}", f"--benchmark_repetitions={reps}",
                      "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05",
                      "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
best, labels = {}, {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"]
    best[name] = min(best.get(name, float("inf")), b["real_time"])
    labels[name] = b.get("label", "")
rows = {}
for name, t in best.items():
    m = re.match(r"BM_(\w+?)(Ours|[A-Z]\w*)(/.*)?$", name)
    if not m:
        continue
    work, side, arg = m.group(1), m.group(2), m.group(3) or ""
    rows.setdefault((work, arg), {})[side] = (t, name)
for (work, arg), sides in sorted(rows.items()):
    ours = sides.pop("Ours", None)
    for side, (t, name) in sides.items():
        if ours:
            label = labels.get(ours[1]) or arg
            print(f"{work:24s} {label:18s} ours {ours[0]:10.1f}  {side:14s} {t:10.1f}  ratio {ours[0] / t:5.2f}")
