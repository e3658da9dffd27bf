#!/usr/bin/env python3
"""Sums a build-times log (bench/build/timed-launcher.sh) by target and by kind of step, and lists the longest steps."""
import collections
import re
import sys

by_target = collections.defaultdict(lambda: [0, 0, 0])   # compile ms, link ms, steps
by_kind = collections.Counter()
framework = 0
steps = []
for line in open(sys.argv[1]):
    ms, kind, out = line.split(maxsplit=2)
    ms, out = int(ms), out.strip()
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", out)
    target = match.group(1) if match else out.rsplit("/", 1)[-1]
    entry = by_target[target]
    entry[0 if kind == "compile" else 1] += ms
    entry[2] += 1
    by_kind[kind] += ms
    if "/usr/share/juce/" in out:
        framework += ms
    steps.append((ms, kind, out))

print(f"compile {by_kind['compile'] / 1000:.1f} s, link {by_kind['link'] / 1000:.1f} s, "
      f"framework modules {framework / 1000:.1f} s (summed over processes)")
print(f"{'target':40} {'compile s':>10} {'link s':>8} {'steps':>6}")
for target, (c, l, n) in sorted(by_target.items(), key=lambda kv: -(kv[1][0] + kv[1][1])):
    print(f"{target:40} {c / 1000:10.1f} {l / 1000:8.1f} {n:6}")
print("longest steps:")
for ms, kind, out in sorted(steps, reverse=True)[: int(sys.argv[2]) if len(sys.argv) > 2 else 15]:
    print(f"{ms / 1000:8.1f} {kind:7} {out}")
