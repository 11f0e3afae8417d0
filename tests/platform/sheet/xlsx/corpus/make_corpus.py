"""Writes the rich workbooks of the corpus test into a folder.

    make_corpus.py OUTDIR

Each workbook carries as many of the things a person's workbook holds as its
maker can write: charts, chart sheets, images, tables, VBA with a form
button, validations, conditional formats, rich strings, hyperlinks, defined
names, merged cells, hidden and grouped rows, the 1904 date system, formulas
with the cells they depend on. Beside them, edits.tsv names for each file
the cell the test edits and the text it types there.
"""
import datetime
import os
import struct
import sys
import zipfile
import zlib

import openpyxl
import xlsxwriter
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table, TableStyleInfo


def png(path, width=8, height=8):
    """A small red-and-blue PNG, written without an imaging library."""
    rows = b"".join(b"\0" + b"".join(b"\xff\0\0" if (x + y) % 2 else b"\0\0\xff" for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def openpyxl_rich(path, image):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data & notes"
    ws.append(["Item", "Count", "Price", "Total", "When"])
    for i in range(1, 9):
        ws.append(["item %d" % i, i * 3, 1.25 * i, "=B%d*C%d" % (i + 1, i + 1), datetime.date(2024, 1, i)])
    ws["A1"].font = Font(bold=True, color="FF0000", name="Arial", size=13)
    ws["B1"].fill = PatternFill("solid", fgColor="FFFF00")
    ws["C1"].border = Border(bottom=Side(style="thick"))
    ws["D1"].alignment = Alignment(horizontal="center", wrap_text=True)
    ws["C2"].number_format = "#,##0.00 \"EUR\""
    ws["A2"].comment = Comment("first item", "Tester")
    ws["A3"].hyperlink = "https://example.org/item"
    ws["A4"].hyperlink = "#'Data & notes'!B2"
    ws.merge_cells("F1:G2")
    ws["F1"] = "merged"
    ws.freeze_panes = "B2"
    ws.row_dimensions[5].hidden = True
    ws.row_dimensions[3].height = 30
    ws.column_dimensions["H"].hidden = True
    ws.column_dimensions["A"].width = 18
    for r in (6, 7):
        ws.row_dimensions[r].outlineLevel = 1
    ws.sheet_properties.tabColor = "1072BA"
    dv = DataValidation(type="whole", operator="between", formula1="0", formula2="100")
    ws.add_data_validation(dv)
    dv.add("B2:B9")
    ws.conditional_formatting.add("C2:C9", CellIsRule(operator="greaterThan", formula=["5"], fill=PatternFill("solid", fgColor="FFC7CE")))
    ws.conditional_formatting.add("B2:B9", ColorScaleRule(start_type="min", start_color="FFFFFF", end_type="max", end_color="63BE7B"))
    ws.auto_filter.ref = "A1:E9"
    ws.print_options.gridLines = True
    ws.page_setup.orientation = "landscape"
    ws.oddHeader.center.text = "Header &D"
    ws.oddFooter.right.text = "Page &P"
    wb.defined_names.append(DefinedName("Counts", attr_text="'Data & notes'!$B$2:$B$9"))
    ws.print_area = "A1:E9"

    chart = BarChart()
    chart.title = "Counts"
    chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=9), titles_from_data=True)
    ws.add_chart(chart, "J2")
    ws.add_image(openpyxl.drawing.image.Image(image), "J20")

    hidden = wb.create_sheet("Hidden")
    hidden["A1"] = "not shown"
    hidden.sheet_state = "hidden"
    hidden.protection.sheet = True

    tables = wb.create_sheet("Table")
    tables.append(["Name", "Value"])
    for i in range(4):
        tables.append(["n%d" % i, i])
    table = Table(displayName="Values", ref="A1:B5")
    table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
    tables.add_table(table)

    charts = wb.create_chartsheet("Chart")
    c2 = BarChart()
    c2.add_data(Reference(tables, min_col=2, min_row=1, max_row=5), titles_from_data=True)
    charts.add_chart(c2)
    wb.properties.creator = "Corpus maker"
    wb.properties.title = "Rich workbook"
    wb.save(path)


def xlsxwriter_rich(path, image, macros=None):
    wb = xlsxwriter.Workbook(path, {"date_1904": True})
    wb.set_properties({"title": "Rich", "author": "Corpus maker", "company": "Nobody"})
    wb.set_custom_property("Checked", True)
    bold = wb.add_format({"bold": True, "bg_color": "#DDEEFF", "border": 1})
    money = wb.add_format({"num_format": "0.00%", "italic": True, "font_color": "green"})
    date = wb.add_format({"num_format": "yyyy-mm-dd"})
    red = wb.add_format({"color": "red", "bold": True})
    ws = wb.add_worksheet("Sums")
    ws.write_row(0, 0, ["Name", "A", "B", "A+B", "Date"], bold)
    for r in range(1, 7):
        ws.write_string(r, 0, "row %d" % r)
        ws.write_number(r, 1, r)
        ws.write_number(r, 2, r * 10, money)
        ws.write_formula(r, 3, "=B%d+C%d" % (r + 1, r + 1), None, r + r * 10)
        ws.write_datetime(r, 4, datetime.datetime(2024, 3, r), date)
    ws.write_formula(7, 3, "=SUM(D2:D7)", bold, sum(r + r * 10 for r in range(1, 7)))
    ws.write_array_formula("D13:D13", "{=SUM('Other sheet'!B2:B4*2)}", None, 18)
    ws.write_rich_string(8, 0, "plain ", red, "red", " plain")
    ws.write_string(9, 0, "two\r\nlines")
    ws.write_url(10, 0, "https://example.org/", string="a link")
    ws.write_url(11, 0, "internal:'Other sheet'!A1", string="inside")
    ws.merge_range("F1:H1", "merged title", bold)
    ws.data_validation("B2:B7", {"validate": "list", "source": ["1", "2", "3", "4", "5", "6"]})
    ws.conditional_format("C2:C7", {"type": "data_bar"})
    ws.conditional_format("B2:B7", {"type": "cell", "criteria": ">", "value": 3, "format": red})
    # Validations and conditional formats that name another sheet.
    ws.data_validation("A2:A7", {"validate": "list", "source": "='Other sheet'!$A$2:$A$4"})
    ws.conditional_format("A2:A7", {"type": "formula", "criteria": "='Other sheet'!$B$2>1", "format": red})
    ws.write_comment("A2", "a comment", {"author": "Tester"})
    ws.set_row(3, 25, None, {"level": 1})
    ws.set_row(4, None, None, {"level": 1, "hidden": True})
    ws.set_column("E:E", 14)
    ws.set_column("G:G", None, None, {"hidden": True})
    ws.freeze_panes(1, 1)
    ws.autofilter("A1:E7")
    ws.set_landscape()
    ws.set_header("&CSums")
    ws.repeat_rows(0)
    ws.print_area("A1:H12")
    ws.set_tab_color("#FF9900")
    ws.add_sparkline("F3", {"range": "Sums!B2:B7"})
    ws.insert_image("J2", image)
    ws.insert_textbox("N2", "", {"textlink": "='Other sheet'!$E$1"})
    chart = wb.add_chart({"type": "line"})
    chart.add_series({"name": "A", "categories": "=Sums!$A$2:$A$7", "values": "=Sums!$B$2:$B$7"})
    ws.insert_chart("J10", chart)
    wb.define_name("Totals", "=Sums!$D$2:$D$7")
    wb.define_name("Sums!Local", "=Sums!$B$2")

    other = wb.add_worksheet("Other sheet")
    other.add_table("A1:C4", {"data": [["x", 1, 2], ["y", 3, 4], ["z", 5, 6]],
                              "columns": [{"header": "K"}, {"header": "V1"}, {"header": "V2"}]})
    other.write("E1", "protected")
    other.protect("", {"format_cells": True})
    other.hide()
    chart_sheet = wb.add_chartsheet("Pie")
    pie = wb.add_chart({"type": "pie"})
    pie.add_series({"values": "=Sums!$C$2:$C$7"})
    chart_sheet.set_chart(pie)
    if macros:
        wb.add_vba_project(macros)
        ws.insert_button("J30", {"macro": "say_hello", "caption": "Press"})
    ws.activate()
    wb.close()


def with_calc_chain(source, path):
    """A copy of a workbook with the calculation chain spreadsheet programs
    write beside formulas (the makers here write none), a comment of two
    runs and a custom XML part."""
    with zipfile.ZipFile(source) as z:
        parts = {i.filename: z.read(i) for i in z.infolist()}
    ns = "http://schemas.openxmlformats.org/"
    # a comment in two runs, the second bold, as spreadsheet programs write them
    comments = parts["xl/comments1.xml"].decode()
    parts["xl/comments1.xml"] = comments.replace("<t>a comment</t></r>", '<t xml:space="preserve">a </t></r><r><rPr>'
                                                 '<b/><sz val="8"/><rFont val="Tahoma"/></rPr><t>bold comment</t></r>').encode()
    # and a part of a kind nobody here knows that names a sheet
    parts["customXml/item1.xml"] = b"<links><link>'Other sheet'!A1</link></links>"
    parts["xl/calcChain.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain xmlns="%s'
                                 'spreadsheetml/2006/main">%s</calcChain>' % (
                                     ns, "".join('<c r="D%d" i="1"/>' % r for r in range(2, 9)))).encode()
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>", '<Relationship Id="rId99" Type="%s'
                                                       'officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>'
                                                       '</Relationships>' % ns).encode()
    types = parts["[Content_Types].xml"].decode()
    parts["[Content_Types].xml"] = types.replace("</Types>", '<Override PartName="/xl/calcChain.xml" ContentType="'
                                                 'application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain'
                                                 '+xml"/></Types>').encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def vba_project(path):
    """A small binary that stands for a VBA project: a save must carry it unread."""
    with open(path, "wb") as f:
        f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(range(256)) * 4)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    image = os.path.join(folder, "picture.png")
    png(image)
    vba = os.path.join(folder, "vbaProject.bin")
    vba_project(vba)
    openpyxl_rich(os.path.join(folder, "openpyxl_rich.xlsx"), image)
    xlsxwriter_rich(os.path.join(folder, "xlsxwriter_rich.xlsx"), image)
    xlsxwriter_rich(os.path.join(folder, "xlsxwriter_macros.xlsm"), image, vba)
    with_calc_chain(os.path.join(folder, "xlsxwriter_rich.xlsx"), os.path.join(folder, "calc_chain.xlsx"))
    os.remove(image)
    os.remove(vba)
    with open(os.path.join(folder, "edits.tsv"), "w") as f:
        # file, sheet, cell, typed text
        f.write("openpyxl_rich.xlsx\tData & notes\tB3\t7\n")
        f.write("xlsxwriter_rich.xlsx\tSums\tB3\t20\n")
        f.write("xlsxwriter_macros.xlsm\tSums\tB3\t20\n")
        f.write("calc_chain.xlsx\tSums\tB3\t20\n")


if __name__ == "__main__":
    main(sys.argv[1])
