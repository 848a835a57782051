#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the test workbooks with real spreadsheet writers (openpyxl for .xlsx, odfpy for
.ods) and, beside each sheet, the CSV file of that sheet as a spreadsheet program shows it
(UTF-8, ";" between fields). Usage: make_workbooks.py OUTPUT_FOLDER

Each case is a list of sheets; a sheet is a name and rows of cells; a cell is None (empty) or
(value, number format or None, shown text). The shown text is what the CSV file holds."""
import csv
import datetime
import os
import re
import struct
import sys
import zipfile

import openpyxl
from odf import teletype
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import CoveredTableCell, Table, TableCell, TableColumn, TableRow
from odf.text import P

D = datetime.datetime
CASES = {
    "tekst": [("Leerlingen", [
        [("Voornaam", None, "Voornaam"), ("Achternaam", None, "Achternaam"), ("Opmerking", None, "Opmerking")],
        [("Zoë", None, "Zoë"), ("Ørsted", None, "Ørsted"), ("café; \"quote\"", None, "café; \"quote\"")],
        [("Łukasz", None, "Łukasz"), ("Şahin", None, "Şahin"), ("中文 😀", None, "中文 😀")],
        [("Rene\u0301", None, "Rene\u0301"), ("van  der", None, "van  der"), ("twee\nregels", None, "twee regels")],
        [("€ 5", None, "€ 5"), ("tab\tteken", None, "tab\tteken"), ("a\u00a0b", None, "a\u00a0b")],
    ])],
    "getallen": [("Getallen", [
        [("Groep", None, "Groep"), ("Getal", None, "Getal")],
        [(6, None, "6"), (3.5, None, "3,5")],
        [(-12, None, "-12"), (0.1, None, "0,1")],
        [(123456789012, None, "123456789012"), (1e20, None, "1E+20")],
        [(0, None, "0"), (2.0 / 3.0, None, "0,666666666666667")],
        [(True, None, "WAAR"), (False, None, "ONWAAR")],
    ])],
    "datums": [("Datums", [
        [("Naam", None, "Naam"), ("Geboren", None, "Geboren"), ("Tijd", None, "Tijd")],
        [("Anna", None, "Anna"), (D(2015, 3, 5), "d-m-yyyy", "5-3-2015"), (datetime.time(8, 30), "h:mm", "8:30")],
        [("Bram", None, "Bram"), (D(2014, 11, 23), "dd-mm-yyyy", "23-11-2014"), (datetime.time(13, 5, 9), "hh:mm:ss", "13:05:09")],
        [("Cas", None, "Cas"), (D(2016, 1, 2), "yyyy-mm-dd", "2016-01-02"), (D(2024, 9, 2, 8, 15), "d-m-yyyy h:mm", "2-9-2024 8:15")],
        [("Dewi", None, "Dewi"), (D(2015, 7, 14), "d mmmm yyyy", "14 juli 2015"), (D(2015, 7, 14), "ddd d mmm yy", "di 14 jul 15")],
        [("Eva", None, "Eva"), (D(2015, 12, 31), "mm/dd/yyyy", "12/31/2015"), (D(2015, 12, 31), 14, "31-12-2015")],
    ])],
    "formules": [("Formules", [
        [("A", None, "A"), ("B", None, "B"), ("Som", None, "Som"), ("Naam", None, "Naam")],
        [(3, None, "3"), (4, None, "4"), ("=A2+B2", ("n", "7"), "7"), ('=CONCATENATE("Jan"," ","Jansen")', ("str", "Jan Jansen"), "Jan Jansen")],
        [(1, None, "1"), (2, None, "2"), ("=A3/B3", ("n", "0.5"), "0,5"), ("=A3>B3", ("b", "0"), "ONWAAR")],
    ])],
    "samengevoegd": [("Samengevoegd", [
        [("Groep 6", "merge:2", "Groep 6"), None, ("Juf", None, "Juf")],
        [("Anna", None, "Anna"), ("de", None, "de"), ("Vries", None, "Vries")],
        [("Bram", None, "Bram"), ("Stam", "merge:2", "Stam"), None],
    ])],
    "leeg": [("Leeg", [
        [],
        [None, ("Voornaam", None, "Voornaam"), None, ("Achternaam", None, "Achternaam")],
        [],
        [None, ("Anna", None, "Anna"), None, ("Smit", None, "Smit")],
        [None, None, None, None, None],
        [None, ("Bram", None, "Bram"), None, None, None, ("x", None, "x")],
    ])],
    "tweebladen": [
        ("Groep 5", [[("Naam", None, "Naam")], [("Eerste", None, "Eerste")]]),
        ("Groep 6", [[("Naam", None, "Naam"), ("Groep", None, "Groep")], [("Tweede", None, "Tweede"), (6, None, "6")]]),
    ],
}

# A long sheet: its parts unpack to more than a megabyte, so the reader unpacks them beside the
# parse, in pieces whose borders fall inside long texts and inside their UTF-8 sequences. A
# cell holds at most 32,767 characters in a spreadsheet program (openpyxl cuts a longer one).
LONG_TEXT = "Lange tekst: é € 😀 中 " * 40000 + "einde"
CELL_TEXT = "Lange tekst: é € 😀 中 " * 1400 + "einde"
CASES["lang"] = [("Lang", [[("Nummer", None, "Nummer"), ("Naam", None, "Naam")]]
                  + [[(i, None, str(i)), ((CELL_TEXT if i % 1000 == 0 else "naam %d" % i), None,
                                          (CELL_TEXT if i % 1000 == 0 else "naam %d" % i))]
                     for i in range(1, 20000)])]


# Formula results as a spreadsheet program stores them beside the formula; openpyxl writes
# the formula only, so the result is added to the saved sheet.
def add_cached_values(path, sheets):
    results = []
    for _, rows in sheets:
        for row in rows:
            for cell in row:
                if cell and isinstance(cell[0], str) and cell[0].startswith("=") and isinstance(cell[1], tuple):
                    results.append(cell[1])
    if not results:
        return
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    for name in [n for n in parts if n.startswith("xl/worksheets/")]:
        xml = parts[name].decode()
        it = iter(results)

        def patch(m):
            kind, value = next(it)
            attrs = m.group(1)
            if kind != "n":
                attrs += ' t="%s"' % kind
            return "<c%s><f>%s</f><v>%s</v></c>" % (attrs, m.group(2), value)

        xml = re.sub(r"<c([^>]*)><f>(.*?)</f><v\s*/?>(?:</v>)?</c>", patch, xml)
        parts[name] = xml.encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)


def write_xlsx(path, sheets):
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, row in enumerate(rows, start=1):
            for c, cell in enumerate(row, start=1):
                if cell is None:
                    continue
                value, fmt, _ = cell
                target = sheet.cell(row=r, column=c, value=value)
                if isinstance(fmt, str) and fmt.startswith("merge:"):
                    sheet.merge_cells(start_row=r, start_column=c, end_row=r,
                                      end_column=c + int(fmt[6:]) - 1)
                elif isinstance(fmt, int):
                    target.number_format = openpyxl.styles.numbers.BUILTIN_FORMATS[fmt]
                elif isinstance(fmt, str):
                    target.number_format = fmt
    book.save(path)
    add_cached_values(path, sheets)


def write_ods(path, sheets):
    doc = OpenDocumentSpreadsheet()
    for name, rows in sheets:
        table = Table(name=name)
        table.addElement(TableColumn(numbercolumnsrepeated=8))
        for row in rows:
            tr = TableRow()
            c = 0
            skip = 0
            while c < len(row):
                cell = row[c]
                if skip:
                    tr.addElement(CoveredTableCell())
                    skip -= 1
                elif cell is None:
                    # Runs of empty cells are written once, repeated.
                    n = 1
                    while c + n < len(row) and row[c + n] is None:
                        n += 1
                    tr.addElement(TableCell(numbercolumnsrepeated=n) if n > 1 else TableCell())
                    c += n
                    continue
                else:
                    value, fmt, shown = cell
                    attrs = {}
                    if isinstance(value, bool):
                        attrs = dict(valuetype="boolean", booleanvalue="true" if value else "false")
                    elif isinstance(value, (int, float)):
                        attrs = dict(valuetype="float", value=repr(value))
                    elif isinstance(value, (D, datetime.time)):
                        attrs = dict(valuetype="date", datevalue=value.isoformat()) if isinstance(value, D) else dict(valuetype="time", timevalue="PT%02dH%02dM%02dS" % (value.hour, value.minute, value.second))
                    elif value.startswith("="):
                        attrs = dict(formula="of:" + value)
                        kind, result = fmt
                        attrs.update(dict(valuetype="float", value=result) if kind == "n" else dict(valuetype="string"))
                    else:
                        attrs = dict(valuetype="string")
                    if isinstance(fmt, str) and fmt.startswith("merge:"):
                        attrs["numbercolumnsspanned"] = int(fmt[6:])
                        skip = int(fmt[6:]) - 1
                    td = TableCell(**attrs)
                    p = P()
                    teletype.addTextToElement(p, shown if value != "twee\nregels" else value)
                    td.addElement(p)
                    tr.addElement(td)
                c += 1
            table.addElement(tr)
        # A sheet program writes the rest of the sheet as one repeated empty row.
        tail = TableRow(numberrowsrepeated=1048576 - len(rows))
        tail.addElement(TableCell(numbercolumnsrepeated=1024))
        table.addElement(tail)
        doc.spreadsheet.addElement(table)
    doc.save(path)


def write_csv(path, rows):
    width = max((len(r) for r in rows), default=0)
    with open(path, "w", encoding="utf-8", newline="") as f:
        out = csv.writer(f, delimiter=";", lineterminator="\r\n")
        for row in rows:
            out.writerow([cell[2] if cell else "" for cell in row] + [""] * (width - len(row)))


# --- Parts written by hand: what openpyxl does not write (a shared string table with
# rich-text runs and phonetic runs, escapes, the 1904 date system), and hostile workbooks.

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="xml" ContentType="application/xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def hand_xlsx(path, sheet_xml, shared_xml=None, styles_xml=None, date1904=False, extra=None):
    rels = ['<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>' % REL]
    if shared_xml is not None:
        rels.append('<Relationship Id="rId2" Type="%ssharedStrings" Target="sharedStrings.xml"/>' % REL)
    if styles_xml is not None:
        rels.append('<Relationship Id="rId3" Type="%sstyles" Target="/xl/styles.xml"/>' % REL)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", '<workbook %s>%s<sheets><sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>'
                   % (MAIN, '<workbookPr date1904="1"/>' if date1904 else ""))
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % "".join(rels))
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
        if shared_xml is not None:
            z.writestr("xl/sharedStrings.xml", shared_xml)
        if styles_xml is not None:
            z.writestr("xl/styles.xml", styles_xml)
        for name, data in (extra or {}).items():
            z.writestr(name, data)


def sheet(rows_xml, merges=""):
    return '<worksheet %s><sheetData>%s</sheetData>%s</worksheet>' % (MAIN, rows_xml, merges)


def write_handmade(folder):
    shared = ('<sst %s count="4" uniqueCount="4">'
              '<si><t>Naam</t></si>'
              '<si><r><rPr><b/></rPr><t>Jan</t></r><r><t xml:space="preserve"> de </t></r><r><t>Vries</t></r><rPh sb="0" eb="1"><t>JAN</t></rPh></si>'
              '<si><t>regel_x000D_\nnieuw</t></si>'
              '<si><t>Müller_x005F_x</t></si></sst>' % MAIN)
    styles = ('<styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="[$-413]d\\ mmmm\\ yyyy;@"/></numFmts>'
              '<cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs>'
              '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="14"/></cellXfs></styleSheet>' % MAIN)
    rows = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><r><t>Da</t></r><r><t>tum</t></r></is></c></row>'
            '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" s="1"><v>41000</v></c><c r="C2" s="2"><v>0</v></c></row>'
            '<row r="4"><c r="A4" t="s"><v>2</v></c><c r="C4" t="s"><v>3</v></c><c r="D4" t="e"><v>#DIV/0!</v></c></row>')
    hand_xlsx(os.path.join(folder, "gedeeld.xlsx"), sheet(rows, '<mergeCells count="1"><mergeCell ref="B4:C4"/></mergeCells>'),
              shared, styles, date1904=True)
    # 41000 days after 1-1-1904 is 2-4-2016; day 0 is 1-1-1904. C4 is covered by the merge.
    write_csv(os.path.join(folder, "gedeeld-1.csv"), [
        [(0, 0, "Naam"), (0, 0, "Datum")],
        [(0, 0, "Jan de Vries"), (0, 0, "2 april 2016"), (0, 0, "1-1-1904")],
        [],
        [(0, 0, "regel nieuw"), None, None, (0, 0, "#DIV/0!")],
    ])


def write_long_inline(folder):
    """A long sheet of inline strings, and a string table holding one long text: both parts
    are read in pieces, and the long texts (one with an escaped line break) cross their
    borders."""
    long_xml = LONG_TEXT[:300000] + "_x000D_\n" + LONG_TEXT[300000:]
    long_shown = LONG_TEXT[:300000] + " " + LONG_TEXT[300000:]
    rows_xml = []
    rows = []
    for i in range(1, 20001):
        cells = '<c r="A%d" t="inlineStr"><is><t>naam %d</t></is></c><c r="B%d"><v>%d</v></c>' % (i, i, i, i)
        row = [(0, 0, "naam %d" % i), (0, 0, str(i))]
        if i == 5000:
            cells += '<c r="C%d" t="inlineStr"><is><r><t>%s</t></r><r><t>!</t></r></is></c>' % (i, long_xml)
            row.append((0, 0, long_shown + "!"))
        if i == 15000:
            cells += '<c r="C%d" t="s"><v>1</v></c>' % i
            row.append((0, 0, "Lang: " + LONG_TEXT))
        rows_xml.append('<row r="%d">%s</row>' % (i, cells))
        rows.append(row)
    shared = '<sst %s count="2" uniqueCount="2"><si><t>kort</t></si><si><t>Lang: %s</t></si></sst>' % (MAIN, LONG_TEXT)
    hand_xlsx(os.path.join(folder, "lang-inline.xlsx"), sheet("".join(rows_xml)), shared)
    write_csv(os.path.join(folder, "lang-inline-1.csv"), rows)


def write_hostile(folder):
    def path(name):
        return os.path.join(folder, name)
    with open(path("tekst.xlsx"), "rb") as f:
        good = f.read()
    with open(path("kapot-afgekapt.xlsx"), "wb") as f:
        f.write(good[: len(good) // 2])
    # Damaged deflate data in the middle of the first part.
    bad = bytearray(good)
    for k in range(60, 200):
        bad[k] ^= 0x5A
    with open(path("kapot-inhoud.xlsx"), "wb") as f:
        f.write(bytes(bad))
    with zipfile.ZipFile(path("gewone-zip.xlsx"), "w") as z:
        z.writestr("leesmij.txt", "geen werkboek")
    # A password-protected .xlsx is a compound file holding a stream "EncryptedPackage".
    ole = bytearray(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504))
    ole += bytes(512) + "EncryptionInfo".encode("utf-16-le") + bytes(50) + "EncryptedPackage".encode("utf-16-le") + bytes(400)
    with open(path("versleuteld.xlsx"), "wb") as f:
        f.write(bytes(ole))
    with zipfile.ZipFile(path("versleuteld.ods"), "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("META-INF/manifest.xml", '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data manifest:checksum="x"/></manifest:file-entry></manifest:manifest>')
        z.writestr("content.xml", bytes(range(256)))
    # Damaged deflate data three quarters into the long sheet: the part fails after the pieces
    # before the damage were parsed.
    with open(path("lang.xlsx"), "rb") as f:
        long_book = bytearray(f.read())
    with zipfile.ZipFile(path("lang.xlsx")) as z:
        info = z.getinfo("xl/worksheets/Lang.xml") if "xl/worksheets/Lang.xml" in z.namelist() \
            else z.getinfo("xl/worksheets/sheet1.xml")
    name_length, extra_length = struct.unpack("<HH", long_book[info.header_offset + 26: info.header_offset + 30])
    data = info.header_offset + 30 + name_length + extra_length
    for k in range(info.compress_size * 3 // 4, info.compress_size * 3 // 4 + 64):
        long_book[data + k] ^= 0x5A
    with open(path("lang-kapot.xlsx"), "wb") as f:
        f.write(bytes(long_book))
    # 64 MiB of blanks that pack into a few dozen KiB.
    hand_xlsx(path("zipbom.xlsx"), sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>' + " " * (64 << 20)))
    hand_xlsx(path("kapot-xml.xlsx"), '<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is>' % MAIN)
    hand_xlsx(path("entiteiten.xlsx"), '<?xml version="1.0"?><!DOCTYPE lol [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>'
              '<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>' % MAIN)
    hand_xlsx(path("rij-1048577.xlsx"), sheet('<row r="1048577"><c r="A1048577" t="inlineStr"><is><t>a</t></is></c></row>'))
    hand_xlsx(path("kolom-XFE.xlsx"), sheet('<row r="1"><c r="XFE1" t="inlineStr"><is><t>a</t></is></c></row>'))
    hand_xlsx(path("rijen-terug.xlsx"), sheet('<row r="3"><c r="A3" t="inlineStr"><is><t>a</t></is></c></row>'
                                               '<row r="2"><c r="A2" t="inlineStr"><is><t>b</t></is></c></row>'))
    hand_xlsx(path("index-te-groot.xlsx"), sheet('<row r="1"><c r="A1" t="s"><v>5</v></c></row>'),
              '<sst %s count="1"><si><t>a</t></si></sst>' % MAIN)
    # A string table of two million strings for a sheet of one cell.
    hand_xlsx(path("grote-stringtabel.xlsx"), sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'),
              '<sst %s count="4000000000">%s</sst>' % (MAIN, "<si><t>abcdefgh</t></si>" * 2000000))
    # A sheet of 1,048,576 rows: the last row holds a text.
    hand_xlsx(path("rij-1048576.xlsx"), sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>kop</t></is></c></row>'
                                               '<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>laatste</t></is></c></row>'))
    # An .ods whose one row, repeated over the whole sheet, repeats a text over every column.
    with zipfile.ZipFile(path("herhaald.ods"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                   'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">'
                   '<office:body><office:spreadsheet><table:table table:name="Blad1"><table:table-row table:number-rows-repeated="1048576">'
                   '<table:table-cell table:number-columns-repeated="16384" office:value-type="string"><text:p>x</text:p></table:table-cell>'
                   '</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>')


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for case, sheets in CASES.items():
        write_xlsx(os.path.join(folder, case + ".xlsx"), sheets)
        write_ods(os.path.join(folder, case + ".ods"), sheets)
        for k, (_, rows) in enumerate(sheets, start=1):
            write_csv(os.path.join(folder, "%s-%d.csv" % (case, k)), rows)
    write_handmade(folder)
    write_long_inline(folder)
    write_hostile(folder)


if __name__ == "__main__":
    main()
