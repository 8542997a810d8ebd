"""Opens the spreadsheet exports of all ten device types with pandas, with no options but the
time column, and checks rows, columns, types and the side files. The files test writes them."""

import json
import pathlib
import sys

import pandas

folder = pathlib.Path(sys.argv[1])
expected = json.loads((folder / "expected.json").read_text(encoding="utf-8"))
assert len(expected) == 10, len(expected)
failures = []
for case in expected:
    path = folder / case["file"]
    frame = pandas.read_csv(path, parse_dates=[0])
    meta = json.loads(path.with_suffix(".meta.json").read_text(encoding="utf-8"))
    problems = []
    if len(frame) != case["rows"]:
        problems.append(f"{len(frame)} rows, not {case['rows']}")
    if list(frame.columns) != case["columns"]:
        problems.append(f"columns {list(frame.columns)}, not {case['columns']}")
    if not pandas.api.types.is_datetime64_any_dtype(frame.iloc[:, 0]):
        problems.append(f"time column read as {frame.dtypes.iloc[0]}")
    elif frame.iloc[0, 0] != pandas.Timestamp(case["first"]):
        problems.append(f"first time {frame.iloc[0, 0]}")
    for name in frame.columns[1:]:
        if not pandas.api.types.is_numeric_dtype(frame[name]):
            problems.append(f"column {name!r} read as {frame[name].dtype}")
    if frame.isna().any().any():
        problems.append("empty cells")
    if meta["deviceType"] != case["deviceType"] or meta["records"] != case["rows"] or meta["dataFile"] != case["file"]:
        problems.append(f"side file {meta}")
    for key in ("identifier", "model", "sampleIntervalSeconds", "unit"):
        if key not in meta:
            problems.append(f"side file lacks {key}")
    if problems:
        failures.append(f"{case['file']}: " + "; ".join(problems))
print("\n".join(failures) if failures else f"{len(expected)} exports read as expected")
sys.exit(1 if failures else 0)
