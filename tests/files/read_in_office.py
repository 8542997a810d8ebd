"""Opens the CSV and workbook exports of all ten device types in LibreOffice (headless, through a
flat OpenDocument copy that names each cell's type) under the C and German locales, and checks
that the times are dates, the values numbers and the titles whole ("°C", not "Â°C").

The workbook is opened as it stands. A CSV carries no type, charset or decimal mark, so its
import is told what the export writes (comma, UTF-8, English numbers), as a user picks in the
text import dialog; opened without, a German office reads "21.5" as text: the workbook's reason.

usage: read_in_office.py SOFFICE FOLDER"""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
CSV_IMPORT = "Text - txt - csv (StarCalc):44,34,76,1,,1033"

soffice, folder = sys.argv[1], pathlib.Path(sys.argv[2])
expected = json.loads((folder / "expected.json").read_text(encoding="utf-8"))
assert len(expected) == 10, len(expected)


def sheets(path):
    """Each sheet as rows of (type, text) cells, trailing empty cells dropped."""
    out = []
    for table in ET.parse(path).getroot().iter(f"{{{TABLE}}}table"):
        rows = []
        for row in table.iter(f"{{{TABLE}}}table-row"):
            cells = []
            for cell in row.iter(f"{{{TABLE}}}table-cell"):
                kind = cell.get(f"{{{OFFICE}}}value-type")
                repeat = int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
                if kind is None and repeat > 100:
                    break
                text = "".join(t.strip() for t in cell.itertext())
                value = cell.get(f"{{{OFFICE}}}date-value") or cell.get(f"{{{OFFICE}}}value")
                cells.extend([(kind, value if value is not None else text)] * repeat)
            while cells and cells[-1][0] is None:
                cells.pop()
            if cells:
                rows.append(cells)
        out.append(rows)
    return out


def convert(sources, outdir, locale, profile, infilter=None):
    env = dict(os.environ, LC_ALL=locale, LANG=locale, HOME=str(profile / "home"))
    env.pop("LANGUAGE", None)
    command = [soffice, f"-env:UserInstallation=file://{profile}/user", "--headless", "--norestore"]
    if infilter:
        command.append(f"--infilter={infilter}")
    command += ["--convert-to", "fods", "--outdir", str(outdir)] + [str(s) for s in sources]
    subprocess.run(command, env=env, check=True, timeout=240, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def check(case, kind, book, failures, where):
    if not book or not book[0]:
        failures.append(f"{where}: nothing read")
        return
    rows = book[0]
    titles = [text for _, text in rows[0]]
    problems = []
    if titles != case["columns"]:
        problems.append(f"titles {titles}, not {case['columns']}")
    if any(t != "string" for t, _ in rows[0]):
        problems.append("a title that is not text")
    data = rows[1:]
    if len(data) != case["rows"]:
        problems.append(f"{len(data)} rows, not {case['rows']}")
    for number, row in enumerate(data, start=1):
        types = [t for t, _ in row]
        if len(row) != len(titles) or types[0] != "date" or any(t != "float" for t in types[1:]):
            problems.append(f"row {number} read as {row}")
            break
    if data and data[0][0][1] != case["first"]:
        problems.append(f"first time {data[0][0][1]}, not {case['first']}")
    if kind == "xlsx":
        about = {row[0][1]: row[1] if len(row) > 1 else (None, "") for row in book[1]} if len(book) > 1 else {}
        for label, wanted in (("Interval (s)", "float"), ("Start", "date"), ("Records", "float"),
                              ("Model", "string"), ("Time zone offset", "string")):
            if about.get(label, (None,))[0] != wanted:
                problems.append(f"recording sheet {label!r}: {about.get(label)}")
        if about.get("Records", (None, ""))[1] != str(case["rows"]):
            problems.append(f"recording sheet records {about.get('Records')}")
    if problems:
        failures.append(f"{where}: " + "; ".join(problems))


failures = []
work = pathlib.Path(tempfile.mkdtemp(prefix="meltrix-office-"))
try:
    for locale in ("C", "de_DE.UTF-8"):
        # A profile of its own for each run: two office programs on one profile wait for each other.
        profile = work / ("profile-" + locale)
        for kind in ("xlsx", "csv"):
            outdir = work / f"{locale}-{kind}"
            sources = [folder / case["file"].replace(".csv", "." + kind) for case in expected]
            convert(sources, outdir, locale, profile, CSV_IMPORT if kind == "csv" else None)
            for case in expected:
                name = case["file"].replace(".csv", "")
                flat = outdir / (name + ".fods")
                where = f"{locale} {name}.{kind}"
                if not flat.exists():
                    failures.append(f"{where}: not converted")
                    continue
                check(case, kind, sheets(flat), failures, where)
finally:
    shutil.rmtree(work, ignore_errors=True)
print("\n".join(failures) if failures else "workbooks and CSV files read as numbers and dates under C and de_DE")
sys.exit(1 if failures else 0)
