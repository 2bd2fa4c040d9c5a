#!/usr/bin/python3
"""Benchmarks of this tree against a baseline build, as ratios.

    /usr/bin/python3 tools/bench_compare.py <baseline revision> <program> [<program> ...]
        [--filter REGEX] [--repetitions N] [--cpu K]

Builds the bench preset of the working tree (build/bench) and of the
baseline revision (a git worktree in build/bench-baseline/src, built in
build/bench-baseline/build; both need scripts/deps.sh --bench), the
baseline with this tree's bench/ folder in place of its own, so that both
run the same benchmarks (a program that does not build against the
baseline's library is left out of it), then runs
each named benchmark program of both builds (bench_functions,
bench_distributions, ...) on one core (taskset -c K, default 1),
alternately, N times each (default 5), and prints for every benchmark the
lowest time per iteration of each build and their ratio, this tree over
the baseline: above 1 is slower.  A benchmark that only one build has is
shown without a ratio.  A regression in speed shows here before it lands:
run it on the routines a change touches.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, **kw):
    subprocess.check_call(cmd, **kw)


def build_tree(src, build, keep_going=False):
    run(["cmake", "-S", src, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
         "-DQEL_WERROR=ON", "-DQEL_BUILD_BENCH=ON", "-DQEL_BUILD_TESTS=OFF", "-DQEL_BUILD_EXAMPLES=OFF"],
        stdout=subprocess.DEVNULL)
    cmd = ["cmake", "--build", build, "-j", str(len(os.sched_getaffinity(0)))]
    if keep_going:
        cmd += ["--", "-k", "0"]
    subprocess.call(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def baseline_tree(rev):
    base = os.path.join(ROOT, "build", "bench-baseline")
    src = os.path.join(base, "src")
    if os.path.isdir(src):
        run(["git", "-C", src, "checkout", "-q", "-f", "--detach", rev])
        run(["git", "-C", src, "clean", "-q", "-f", "-d", "bench"])
    else:
        os.makedirs(base, exist_ok=True)
        run(["git", "-C", ROOT, "worktree", "add", "-q", "--detach", src, rev])
    # This tree's benchmarks, against the baseline's library.
    shutil.rmtree(os.path.join(src, "bench"), ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "bench"), os.path.join(src, "bench"))
    return src, os.path.join(base, "build")


def times(program, filt, cpu):
    cmd = ["taskset", "-c", str(cpu), program, "--benchmark_format=json"]
    if filt:
        cmd.append("--benchmark_filter=" + filt)
    out = subprocess.check_output(cmd, stderr=subprocess.DEVNULL)
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        # Time per iteration in the unit the benchmark reports.
        t = b["real_time"] * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        result[b["name"]] = t
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("baseline")
    ap.add_argument("programs", nargs="+")
    ap.add_argument("--filter", default="")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--cpu", type=int, default=1)
    args = ap.parse_args()

    src, base_build = baseline_tree(args.baseline)
    build_tree(src, base_build, keep_going=True)
    here = os.path.join(ROOT, "build", "bench")
    build_tree(ROOT, here)

    for program in args.programs:
        paths = [os.path.join(base_build, "bench", program), os.path.join(here, "bench", program)]
        if not os.path.exists(paths[0]):
            print("%s: not in the baseline build" % program, file=sys.stderr)
        best = [{}, {}]
        for _ in range(args.repetitions):
            for k, path in enumerate(paths):
                if not os.path.exists(path):
                    continue
                for name, t in times(path, args.filter, args.cpu).items():
                    best[k][name] = min(t, best[k].get(name, float("inf")))
        print("%s (ns per iteration, best of %d; ratio = this tree / %s)" % (program, args.repetitions,
                                                                            args.baseline))
        names = list(best[1]) + [n for n in best[0] if n not in best[1]]
        for name in names:
            b, h = best[0].get(name), best[1].get(name)
            if b is None or h is None:
                print("  %-48s %14s %14s" % (name, "-" if b is None else "%.1f" % b, "-" if h is None else "%.1f" % h))
            else:
                print("  %-48s %14.1f %14.1f %7.2f" % (name, b, h, h / b))


if __name__ == "__main__":
    main()
