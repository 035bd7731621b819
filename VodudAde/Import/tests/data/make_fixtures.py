#!/usr/bin/python3
"""Makes the spreadsheet fixtures of this folder with python3-openpyxl and
Python's csv module. Run from this folder: /usr/bin/python3 make_fixtures.py
(README.md lists the LibreOffice commands run afterwards)."""
import csv
import datetime
import openpyxl
from openpyxl.workbook.properties import CalcProperties

HEADERS = ["SKU", "Name", "Price", "Qty", "Code", "Added", "Discount", "Total"]
ROWS = [
    ["A-100", "Widget", 1.5, 3, 1234, datetime.datetime(2024, 3, 15), 0.07],
    ["B-200", "Gadget, large", 12, 10, 42, datetime.datetime(2023, 12, 31, 6, 30), 0.125],
    None,  # an empty row
    ["C-300", "Line one\nLine two", 0.1, 1, 7, datetime.datetime(1900, 1, 1), 1],
    ["D-400", "Größe “quoted” é €", -7.25, 0, 123456, datetime.datetime(2000, 2, 29, 23, 59), 0],
]


def workbook(epoch=None):
    wb = openpyxl.Workbook()
    if epoch is not None:
        wb.epoch = epoch
    ws = wb.active
    ws.title = "Items"
    ws.append(HEADERS)
    for i, row in enumerate(ROWS):
        r = i + 2
        if row is None:
            continue
        for c, value in enumerate(row):
            ws.cell(row=r, column=c + 1, value=value)
        ws.cell(row=r, column=5).number_format = "000000"
        ws.cell(row=r, column=6).number_format = "yyyy-mm-dd hh:mm" if i == 1 or i == 4 else "yyyy-mm-dd"
        ws.cell(row=r, column=7).number_format = "0%" if i != 1 else "0.0%"
        ws.cell(row=r, column=8, value=f"=C{r}*D{r}")
    ws["A8"] = "Merged note"
    ws.merge_cells("A8:C8")
    ws["D8"] = True
    ws["E8"] = datetime.time(12, 0)
    ws["E8"].number_format = "h:mm"

    hidden = wb.create_sheet("Hidden")
    hidden.sheet_state = "hidden"
    hidden["A1"] = "secret"
    hidden["B2"] = 2

    third = wb.create_sheet("Third")
    third["C3"] = "far"
    return wb


workbook().save("openpyxl.xlsx")
workbook(openpyxl.utils.datetime.CALENDAR_MAC_1904).save("openpyxl-1904.xlsx")

# A CR in a cell: openpyxl writes it as a character reference; the text
# "_x000D_" is written as it stands and spreadsheet programs read it as CR.
esc = openpyxl.Workbook()
esc.active["A1"] = "Note"
esc.active["A2"] = "line1\r\nline2"
esc.active["A3"] = "_x000D_ escaped"
esc.save("escapes-openpyxl.xlsx")

TEXT_ROWS = [HEADERS[:4]] + [
    ["A-100", "Widget", "1.50", "3"],
    ["B-200", "Gadget, large", "12", "10"],
    [],
    ["C-300", "Line one\r\nLine two", "0.10", "1"],
    ["D-400", "Größe “quoted” é €", "-7.25", "0"],
]


def write_csv(path, encoding, delimiter=",", bom=b""):
    with open(path, "wb") as raw:
        raw.write(bom)
    with open(path, "a", newline="", encoding=encoding) as f:
        csv.writer(f, delimiter=delimiter).writerows(TEXT_ROWS)


write_csv("utf8.csv", "utf-8")
write_csv("utf8-bom.csv", "utf-8-sig")
write_csv("utf16be.csv", "utf-16-be", bom=b"\xfe\xff")
write_csv("tab.tsv", "utf-8", delimiter="\t")
