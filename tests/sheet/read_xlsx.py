"""Prints the first worksheet of an .xlsx file as JSON, read by openpyxl: every cell's type,
value and number format, the title row's boldness, the column widths and the frozen panes."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def cell(c):
    v = c.value
    if v is None:
        return None
    if isinstance(v, bool):
        return {"t": "b", "v": v}
    if isinstance(v, (int, float)):
        return {"t": "n", "v": v, "f": c.number_format}
    if isinstance(v, datetime.datetime):
        return {"t": "d", "v": v.isoformat(sep=" "), "f": c.number_format}
    return {"t": "s", "v": str(v), "bold": bool(c.font and c.font.b)}


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.worksheets[0]
    rows = [[cell(c) for c in row] for row in sheet.iter_rows()]
    widths = [sheet.column_dimensions[get_column_letter(i + 1)].width for i in range(sheet.max_column)]
    json.dump({"sheet": sheet.title, "rows": rows, "widths": widths, "freeze": sheet.freeze_panes}, sys.stdout)


main()
