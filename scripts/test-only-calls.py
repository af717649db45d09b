#!/usr/bin/env python3
"""usage: scripts/test-only-calls.py [--build <folder>] [--count] [--dead] [--filter <regex>] [--help]

Lists every function or member defined in shipped code whose only callers are tests: a flow of the
system that nothing but a test drives is a flow that does not run. It reads the object files of a
build (the test build, build/, by default): a function counts as called where some object holds a
relocation against its symbol (a call, an address taken for a table, a vtable slot), which at -O0
is every use. An object is on the test side when its source lies in a tests/ folder or in the
platform's testing module, or belongs to a test, benchmark, fuzz or fixture target; every other
object is shipped. Each line names the function (demangled), the shipped source that defines it and
how many test objects call it. A component's test-control face (a *Testing class or file) is left
out: it exists for tests.

  --build <folder>   the build to read (default: build)
  --count            print only the number of entries
  --dead             list instead the shipped functions that nothing references at all
  --filter <regex>   keep only entries whose name or source matches
  -h, --help         this text
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

TEST_TARGET = re.compile(r"(^|_)(tests?|testing|bench|benchmarks?|fuzz|fixtures?)(_|$)|Fixture|test_|_test", re.I)


TESTING_FACE = re.compile(r"Testing\b|\btesting::")


def usage_error(message):
    print(f"scripts/test-only-calls.py: {message}", file=sys.stderr)
    print(__doc__.splitlines()[0], file=sys.stderr)
    sys.exit(2)


def objects(build):
    for top, dirs, files in os.walk(build):
        for name in files:
            if name.endswith(".o"):
                yield os.path.join(top, name)


def side(path, build):
    relative = os.path.relpath(path, build)
    marker = "/CMakeFiles/"
    if marker not in "/" + relative:
        return None
    folder, _, rest = ("/" + relative).partition(marker)
    target, _, source = rest.partition(".dir/")
    folder = folder.lstrip("/")
    if (folder.startswith("platform/testing") or "/tests/" in "/" + source or "/tests" in "/" + folder
            or folder.startswith(("benchmarks", "fuzz")) or "/bench" in "/" + folder
            or TEST_TARGET.search(target)):
        return "test", source
    return "shipped", os.path.join(folder, source[:-2] if source.endswith(".o") else source)


def read(path):
    """The functions an object defines and the symbols its relocations name."""
    defined, referenced = set(), set()
    symbols = subprocess.run(["readelf", "-Ws", "--wide", path], capture_output=True, text=True).stdout
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[3] == "FUNC" and fields[4] in ("GLOBAL", "WEAK") and fields[6] != "UND":
            defined.add(fields[7])
    relocations = subprocess.run(["readelf", "-rW", path], capture_output=True, text=True).stdout
    for line in relocations.splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[2].startswith("R_"):
            name = fields[4]
            if name and not name.startswith("."):
                referenced.add(name)
    return defined, referenced


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build", default="build")
    parser.add_argument("--count", action="store_true")
    parser.add_argument("--dead", action="store_true")
    parser.add_argument("--filter")
    parser.add_argument("-h", "--help", action="store_true")
    try:
        arguments, extra = parser.parse_known_args()
    except SystemExit:
        usage_error("a value is missing")
    if arguments.help:
        print(__doc__.strip())
        return 0
    if extra:
        usage_error(f"unknown argument {extra[0]}")
    if not os.path.isdir(arguments.build):
        usage_error(f"no build folder {arguments.build} (scripts/setup.sh makes build/)")
    pattern = re.compile(arguments.filter) if arguments.filter else None

    paths = [(p, side(p, arguments.build)) for p in objects(arguments.build)]
    paths = [(p, s) for p, s in paths if s]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = list(pool.map(lambda item: read(item[0]), paths))

    defined_in = {}
    shipped_references, test_references = set(), {}
    for (path, (kind, source)), (defined, referenced) in zip(paths, results):
        if kind == "shipped":
            for name in defined:
                defined_in.setdefault(name, source)
            shipped_references |= referenced
        else:
            for name in referenced:
                test_references[name] = test_references.get(name, 0) + 1
    # A test's own definitions of a shipped name (an inline function it also uses) do not make it shipped.
    entries = []
    for name, source in defined_in.items():
        if name in shipped_references:
            continue
        calls = test_references.get(name, 0)
        if arguments.dead == (calls == 0):
            entries.append((name, source, calls))
    names = demangle([name for name, _, _ in entries])
    lines = []
    for name, source, calls in entries:
        readable = names.get(name, name)
        # A component's test-control face (its *Testing class or file) is meant for tests alone.
        if TESTING_FACE.search(readable.split("(")[0]) or source.endswith("Testing.cpp"):
            continue
        if pattern and not (pattern.search(readable) or pattern.search(source)):
            continue
        lines.append((source, readable, calls))
    lines = sorted(set(lines))
    if arguments.count:
        print(len(lines))
        return 0
    for source, readable, calls in lines:
        suffix = "" if arguments.dead else f"  ({calls} test object{'s' if calls != 1 else ''})"
        print(f"{source}: {readable}{suffix}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
