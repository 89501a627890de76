"""Prints what a spreadsheet program sees in the first sheet of a workbook, as JSON."""
import datetime
import json
import sys

import openpyxl


def cell_value(cell):
    value = cell.value
    if value is None:
        return None
    if isinstance(value, datetime.datetime):
        return "date:" + value.strftime("%d.%m.%Y %H:%M")
    if isinstance(value, datetime.time):
        return "time:" + value.strftime("%H:%M")
    if isinstance(value, datetime.timedelta):
        return "minutes:%d" % round(value.total_seconds() / 60)
    return value


book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = list(sheet.iter_rows())
print(json.dumps({
    "sheets": book.sheetnames,
    "freeze": sheet.freeze_panes,
    "filter": sheet.auto_filter.ref,
    "bold": [cell.font.b for cell in rows[0]] if rows else [],
    "widths": [sheet.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width
               for i in range(sheet.max_column)],
    "rows": [[cell_value(cell) for cell in row] for row in rows],
    "formats": [[cell.number_format for cell in row] for row in rows[1:]],
}, ensure_ascii=False))
