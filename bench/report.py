#!/usr/bin/env python3
"""The one table of scripts/bench: every measurement of the run, and where a benchmark
has one, the reference measured beside it in the same run, their ratio, the goal and
whether it is met.

Usage: report.py RESULTS_DIR PORTABLE_PRESET WINDOWS_PRESET
RESULTS_DIR holds NAME.json (Google Benchmark output, medians of repetitions) and
NAME.out (the plain Windows and back-end programs' own output)."""

import json
import os
import re
import sys

# (program, measurement, reference, goal). A goal ("max", x) holds when measurement /
# reference is at most x; ("speedup", x) when reference / measurement is at least x;
# ("rate", x) when the measurement's items per second are at least x. None: no goal,
# the ratio is shown for information.
COMPARISONS = [
    ("push_bench", "BM_DecodeQuote", "BM_PlainPass", ("max", 3.0)),
    ("push_bench", "BM_DecodeQuoteWithTickRow", "BM_PlainPass", None),
    ("push_bench", "BM_DecodeQuoteAfterTableChange", "BM_PlainPass", None),
    ("watch_quotes_bench", "BM_UpdateWatchQuoteWithTenCombinations", "BM_CopyQuoteRecord",
     ("max", 20.0)),
    ("push_pump_bench", "BM_PumpMix", "BM_CopyPushedBytes", ("rate", 100000.0)),
    ("push_pump_bench", "BM_PumpQuotesOnly", "BM_CopyPushedBytes", None),
    ("push_pump_bench", "BM_PumpReportsOnly", "BM_RecordRoundTrip", None),
    ("localdata_bench", "BM_ReadCacheFile", "BM_ReadFloor", None),
    ("requests_bench", "BM_UnpackContractReply", "BM_AllocateAndZeroRows", None),
    ("controls_bench", "BM_GlowBuffer", "BM_GlowPerPixel", None),
    ("controls_bench", "BM_GridSort/2/0", "BM_StableSortKeys/2", None),
    ("bootstrap_bench", "BM_BootstrapWarmCaches", "BM_BootstrapColdCaches", None),
]

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def time_text(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def load_google(results):
    """{program: {run name: (median ns, items per second or None)}}"""
    found = {}
    for name in sorted(os.listdir(results)):
        if not name.endswith(".json"):
            continue
        program = name[:-5]
        try:
            with open(os.path.join(results, name)) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        runs = {}
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            run = b.get("run_name", b["name"])
            # CPU time: the machine may be shared, which stretches the wall-clock figures.
            ns = b["cpu_time"] * UNITS.get(b.get("time_unit", "ns"), 1.0)
            runs[run] = (ns, b.get("items_per_second"))
        found[program] = runs
    return found


def read(results, name):
    try:
        with open(os.path.join(results, name)) as f:
            return f.read()
    except OSError:
        return ""


def main():
    results, portable, windows = sys.argv[1:4]
    rows = []  # (measurement, value, reference, reference value, ratio, goal, met)

    google = load_google(results)
    compared = {(p, m): (r, g) for p, m, r, g in COMPARISONS}
    for program, runs in google.items():
        for run, (ns, rate) in runs.items():
            reference, goal = compared.get((program, run), (None, None))
            label = f"{program} {run}"
            if reference is None or reference not in runs:
                if any(c[0] == program and c[2] == run for c in COMPARISONS):
                    continue  # shown as a reference
                rows.append((label, time_text(ns), "", "", "", "", ""))
                continue
            ref_ns = runs[reference][0]
            if goal is None:
                ratio = ns / ref_ns
                rows.append((label, time_text(ns), reference, time_text(ref_ns), f"{ratio:.2f}x", "", ""))
            elif goal[0] == "max":
                ratio = ns / ref_ns
                rows.append((label, time_text(ns), reference, time_text(ref_ns), f"{ratio:.2f}x",
                             f"<= {goal[1]:g}x", "yes" if ratio <= goal[1] else "NO"))
            elif goal[0] == "rate":
                ratio = ns / ref_ns
                per_second = rate if rate else 1e9 / ns
                rows.append((label, f"{time_text(ns)} ({per_second:,.0f}/s)", reference,
                             time_text(ref_ns), f"{ratio:.2f}x", f">= {goal[1]:,.0f}/s",
                             "yes" if per_second >= goal[1] else "NO"))

    # The Windows controls: the glow through the bitmap's bits beside the pixel-by-pixel
    # glow (identical pixels, at least 20x), and the grid filled and painted.
    glow = read(results, "controls_win32_bench.out")
    for m in re.finditer(r"^(normal|hover|pressed)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)x\s+(\S+)", glow, re.M):
        face, bits, per_pixel, speedup, same = m.groups()
        ok = same == "identical" and float(speedup) >= 20.0
        rows.append((f"{windows} glow, {face} face (bits)", f"{float(bits):.1f} us",
                     "pixel by pixel", f"{float(per_pixel):.1f} us", f"{float(speedup):.1f}x faster",
                     ">= 20x, same pixels", "yes" if ok else "NO"))
    if glow and not re.search(r"^(normal|hover|pressed)\s", glow, re.M):
        rows.append((f"{windows} controls_win32_bench", "failed", "", "", "", "", "NO"))
    grid = read(results, "grid_paint_bench.out")
    model = re.search(r"^model fill of (\d+) rows\s+([\d.]+) s", grid, re.M)
    for m in re.finditer(r"^(\d+ rows[^\n]*?)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+(\d+)\s*$", grid, re.M):
        case, fill, window_paint, memory_paint, shown = m.groups()
        rows.append((f"{windows} grid paint, {case}", f"{float(window_paint):.0f} us", "PaintArea alone",
                     f"{float(memory_paint):.0f} us", f"{float(window_paint) / max(float(memory_paint), 1e-9):.2f}x",
                     "", ""))
        if case.startswith("1000000 rows, top"):
            reference = ("", "", "")
            if model:
                model_s = float(model.group(2))
                reference = ("the grid's data model alone", f"{model_s:.2f} s",
                             f"{float(fill) / max(model_s, 1e-9):.1f}x")
            rows.append((f"{windows} grid fill, 1,000,000 rows", f"{float(fill):.2f} s", *reference,
                         "<= 1 s", "yes" if float(fill) <= 1.0 else "NO"))
    if not grid:
        rows.append((f"{windows} grid_paint_bench", "no output", "", "", "", "", "NO"))

    # The quote board of the real hub under 500 contracts quoted 10 times a second.
    board = read(results, "quote_board_bench.out")
    share = re.search(r"^board cpu share ([\d.]+) %", board, re.M)
    latency = re.search(r"^quote to repaint median ([\d.]+) ms p99 ([\d.]+) ms", board, re.M)
    paint = re.search(r"^refresh to paint median ([\d.]+) ms p99 ([\d.]+) ms", board, re.M)
    if share and latency:
        rows.append((f"{windows} quote board, 500 contracts x 10 quotes/s: CPU", f"{float(share.group(1)):.1f} % of a core",
                     "", "", "", "", ""))
        rows.append((f"{windows} quote board: quote to cell repainted, median / p99",
                     f"{float(latency.group(1)):.0f} / {float(latency.group(2)):.0f} ms", "the board's 250 ms refresh",
                     f"refresh to paint {float(paint.group(1)):.0f} / {float(paint.group(2)):.0f} ms" if paint else "",
                     "", "", ""))
    else:
        rows.append((f"{windows} quote_board_bench", "failed" if board else "no output", "", "", "", "", "NO"))

    for name in ("backend_orders_bench", "backend_quotes_bench", "backend_memory_bench"):
        text = read(results, name + ".out").strip()
        if text:
            rows.append((name, text.splitlines()[-1], "", "", "", "", ""))

    header = ("measurement", "value", "reference", "reference value", "ratio", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
    print()
    print(f"portable core: {portable}; Windows: {windows} under Wine")
    print(line(header))
    print(line(tuple("-" * w for w in widths)))
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
