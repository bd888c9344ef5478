#!/usr/bin/env python3
"""One table from the JSON files of Google Benchmark runs (scripts/bench).

Each benchmark gives one figure: the median of its real time, or, when it
reports counters of its own, one figure per counter (the unit is read from
the counter's name: us_..., ns_..., ms_..., ..._percent, or a plain number).
A benchmark named BM_Bound_<X> (same arguments) is the bound of BM_<X>,
measured in the same run: the table shows it beside the figure with the
ratio. Targets are the limits the project set itself (below).
"""
import argparse
import json
import re
import sys

BUILTIN_COUNTERS = {"bytes_per_second", "items_per_second"}
KNOWN_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "aggregate_name", "aggregate_unit",
    "iterations", "real_time", "cpu_time", "time_unit", "label", "error_occurred",
    "error_message",
}
TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
PROGRAM_BENCHES = {"draw_bench", "plugins_bench", "startmenu_bench", "tasks_bench"}
# Program benchmarks that are not one frame.
NOT_FRAMES = {"BM_MessageBoxOpenAndClose", "BM_OpenFolder1024", "BM_BuildTaskList200Windows"}

# (pattern on the figure's name, kind, limit); kind "ratio": figure / bound at
# most limit; "max": at most limit (in the figure's unit, times in µs); "min":
# at least limit. The first match wins.
TARGETS = [
    (r"^BM_BitBlt_FullScreen$", "ratio", 2.0),
    (r"^BM_(FillRect_FullScreen|PatBlt_FullScreen|GradientFill_FullScreen/V)$", "ratio", 1.5),
    (r"^BM_(GradientFill_FullScreen/H|AlphaBlend_FullScreen)$", "ratio", 4.0),
    (r"^BM_DrawCaption", "max", 50.0),
    (r"^BM_ThreadSwitch(/\d+)? us_per_switch$", "max", 2.0),
    # A folder of 1,024 entries opens well within the pause the list waits anyway.
    (r"^BM_OpenFolder1024$", "max", 140000.0),
    (r"^BM_PhoneAtRest cpu_percent$", "max", 0.5),
    (r"^BM_PhoneWithTheBarOpen cpu_percent$", "max", 3.0),
    (r"^BM_BootToHomeScreen$", "max", 150000.0),
    (r"^BM_ScenarioSuite phone_s_per_host_s$", "min", 1000.0),
]
FRAME_LIMIT_US = 200.0


def counter_unit(name):
    for prefix in ("us", "ns", "ms"):
        if name.startswith(prefix + "_"):
            return prefix
    if name.endswith("percent"):
        return "%"
    return ""


def figures_of(path):
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return []  # a program that ran nothing (a filter that matched none of it)
    program = re.sub(r"\.json$", "", path.rsplit("/", 1)[-1])
    out = []
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            continue
        run = re.sub(r"/(manual_time|real_time|iterations:\d+|repeats:\d+)", "",
                     b.get("run_name", b["name"]))
        label = b.get("label", "")
        counters = {k: v for k, v in b.items()
                    if k not in KNOWN_KEYS and k not in BUILTIN_COUNTERS and isinstance(v, (int, float))}
        if counters:
            for k, v in sorted(counters.items()):
                unit = counter_unit(k)
                out.append({"figure": f"{run} {k}", "run": run, "counter": k, "value": float(v),
                            "unit": unit, "program": program, "label": label})
        else:
            us = b["real_time"] * TO_US[b.get("time_unit", "ns")]
            out.append({"figure": run, "run": run, "counter": None, "value": us, "unit": "us",
                        "program": program, "label": label})
    return out


def target_of(fig):
    for pattern, kind, limit in TARGETS:
        if re.search(pattern, fig["figure"]):
            return kind, limit
    base = fig["run"].split("/")[0]
    if fig["program"] in PROGRAM_BENCHES and fig["unit"] == "us" and base not in NOT_FRAMES:
        return "max", FRAME_LIMIT_US
    return None


def show(value, unit):
    if unit == "us":
        if value >= 10000:
            return f"{value / 1000:,.1f} ms"
        if value >= 100:
            return f"{value:,.0f} µs"
        return f"{value:.3g} µs"
    if unit == "ns":
        return f"{value:.3g} ns"
    if unit == "ms":
        return f"{value:,.1f} ms"
    if unit == "%":
        return f"{value:.3g} %"
    return f"{value:,.4g}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--markdown", required=True)
    ap.add_argument("--json", required=True)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()

    figures = []
    for path in args.files:
        figures += figures_of(path)
    by_name = {f["figure"]: f for f in figures}
    rows = []
    for f in figures:
        if f["run"].startswith("BM_Bound_"):
            continue
        bound_name = "BM_Bound_" + f["figure"][len("BM_"):] if f["figure"].startswith("BM_") else None
        bound = by_name.get(bound_name)
        ratio = f["value"] / bound["value"] if bound and bound["value"] > 0 else None
        target = target_of(f)
        met = None
        if target:
            kind, limit = target
            if kind == "ratio":
                met = ratio is not None and ratio <= limit
            elif kind == "max":
                met = f["value"] <= limit
            else:
                met = f["value"] >= limit
        rows.append({
            "figure": f["figure"], "program": f["program"], "label": f["label"],
            "value": f["value"], "unit": f["unit"],
            "bound": bound["value"] if bound else None, "bound_figure": bound_name if bound else None,
            "ratio": ratio,
            "target": {"kind": target[0], "limit": target[1]} if target else None,
            "met": met,
        })

    with open(args.json, "w") as f:
        json.dump({"figures": rows}, f, indent=1)
        f.write("\n")

    lines = ["| Figure | Value | Bound (same run) | Ratio | Target | |",
             "|---|---:|---:|---:|---|---|"]
    for r in rows:
        name = r["figure"] + (f" ({r['label']})" if r["label"] else "")
        bound = show(r["bound"], r["unit"]) if r["bound"] is not None else ""
        ratio = f"{r['ratio']:.2f}×" if r["ratio"] is not None else ""
        target = ""
        if r["target"]:
            kind, limit = r["target"]["kind"], r["target"]["limit"]
            target = (f"≤ {limit:g}× bound" if kind == "ratio" else
                      ("≤ " if kind == "max" else "≥ ") + show(limit, r["unit"]))
        met = "" if r["met"] is None else ("met" if r["met"] else "**missed**")
        lines.append(f"| `{name}` | {show(r['value'], r['unit'])} | {bound} | {ratio} | {target} | {met} |")
    with open(args.markdown, "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
