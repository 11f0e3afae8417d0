"""Writes damaged, hostile and unusual workbook files, one per case, into a folder.

    make_hostile.py OUTDIR

Each case is a small valid package with one thing broken (or one thing a
reader easily gets wrong); the C++ tests (hostile_file_test.cpp) hold the
tables of what each must be refused with, or read as.
"""
import os
import sys
import zipfile

CT = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WB_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="%s"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>"""
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
WORKBOOK = '<?xml version="1.0"?><workbook %s><sheets>%%s</sheets></workbook>' % NS
ONE_SHEET = '<sheet name="Data" sheetId="1" r:id="rId1"/>'
SST = '<?xml version="1.0"?><sst %s count="1" uniqueCount="1"><si><t>hello</t></si></sst>' % NS
STYLES = ('<?xml version="1.0"?><styleSheet %s><fonts count="1"><font/></fonts>'
          '<cellXfs count="1"><xf numFmtId="0" fontId="0"/></cellXfs></styleSheet>' % NS)


def sheet(body, head=""):
    return '<?xml version="1.0"?>%s<worksheet %s>%s<sheetData>%s</sheetData></worksheet>' % (head, NS, "", body)


def parts(**over):
    p = {
        "[Content_Types].xml": CT,
        "_rels/.rels": ROOT_RELS,
        "xl/workbook.xml": WORKBOOK % ONE_SHEET,
        "xl/_rels/workbook.xml.rels": WB_RELS % "worksheets/sheet1.xml",
        "xl/sharedStrings.xml": SST,
        "xl/styles.xml": STYLES,
        "xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'),
    }
    for k, v in over.items():
        k = k.replace("__", "/").replace("CT", "[Content_Types].xml")
        if v is None:
            p.pop(k, None)
        else:
            p[k] = v
    return p


def write(folder, name, content):
    path = os.path.join(folder, name)
    if isinstance(content, (bytes, str)) and not isinstance(content, dict):
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
        return
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for k, v in content.items():
            z.writestr(zipfile.ZipInfo(k), v, compress_type=zipfile.ZIP_DEFLATED)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    pad = " " * (3 << 20)
    many = "".join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i + 1) for i in range(1001))
    laughs = ('<!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
              '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>')
    cases = {
        "valid.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet(
            '<row r="1"><c r="A1" t="s"><v>0</v></c>'
            '<c r="B1" t="inlineStr"><is><r><t>in</t></r><r><t xml:space="preserve">line </t></r>'
            '<rPh><t>phonetic</t></rPh></is></c>'
            '<c r="C1"><f>G1*2</f></c><c r="D1" t="str"><f>A1</f><v>cached</v></c>'
            '<c r="E1" t="b"><v>1</v></c><c r="F1" t="e"><v>#REF!</v></c><c r="G1"><v>-1.5E3</v></c>'
            '<c t="n"><v>8</v></c></row><row><c><v>9</v></c></row>')}),
        # A formula shared down a column, its first cell holding the text.
        "shared_formulas.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet(
            '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2+$A$1</f><v>3</v></c></row>'
            '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>5</v></c></row>'
            '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>7</v></c></row>')}),
        # A control's anchor, as LibreOffice writes one after the cells: its
        # <xdr:col> is no column definition.
        "control_anchor.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1"><v>1</v></c></row>').replace(
            "</worksheet>", '<controls><control shapeId="1025" r:id="rId9"><controlPr><anchor><from '
            'xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"><xdr:col>0</xdr:col>'
            '<xdr:row>20000000</xdr:row></from></anchor></controlPr></control></controls></worksheet>')}),
        "not_a_zip.xlsx": "this is plain text, not a workbook",
        "empty.xlsx": b"",
        "no_content_types.xlsx": parts(CT=None),
        "no_root_rels.xlsx": parts(**{"_rels/.rels": None}),
        "missing_workbook.xlsx": parts(**{"xl/workbook.xml": None}),
        "missing_sheet.xlsx": parts(**{"xl/worksheets/sheet1.xml": None}),
        "bad_xml.xlsx": parts(**{"xl/worksheets/sheet1.xml": '<?xml version="1.0"?><worksheet><sheetData><row>'}),
        "bad_xml_workbook.xlsx": parts(**{"xl/workbook.xml": "<workbook><sheets><sheet name='a' </sheets>"}),
        "cell_out_of_range.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="XFE1"><v>1</v></c></row>')}),
        "row_out_of_range.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1048577"><c><v>1</v></c></row>')}),
        "dimension_out_of_range.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet("").replace(
            "<sheetData>", '<dimension ref="A1:XFE2000000"/><sheetData>')}),
        "huge_dimension.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="2"><c r="B2"><v>5</v></c></row>').replace(
            "<sheetData>", '<dimension ref="A1:XFD1048576"/><cols><col min="1" max="16384" width="3" customWidth="1"/></cols><sheetData>')}),
        "too_many_sheets.xlsx": parts(**{"xl/workbook.xml": WORKBOOK % many}),
        "big_part.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet(pad * 2)}),
        "bomb_over_parts.xlsx": parts(**{
            "xl/sharedStrings.xml": SST.replace("</sst>", pad + "</sst>"),
            "xl/styles.xml": STYLES.replace("</styleSheet>", pad + "</styleSheet>"),
            "xl/worksheets/sheet1.xml": sheet(pad)}),
        "entry_escapes.xlsx": parts(**{"../evil.xml": "<x/>"}),
        "entry_absolute.xlsx": parts(**{"/etc/evil.xml": "<x/>"}),
        "target_escapes.xlsx": parts(**{"xl/_rels/workbook.xml.rels": WB_RELS % "../../../etc/passwd"}),
        "external_entity.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet(
            '<row r="1"><c r="A1" t="inlineStr"><is><t>&x;</t></is></c></row>',
            '<!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/passwd">]>')}),
        "entity_bomb.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet(
            '<row r="1"><c r="A1" t="inlineStr"><is><t>&d;</t></is></c></row>', laughs)}),
        "string_index.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1" t="s"><v>7</v></c></row>')}),
        "bad_number.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1"><v>12abc</v></c></row>')}),
        "style_index.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1" s="9"><v>1</v></c></row>')}),
        "duplicate_sheets.xlsx": parts(**{"xl/workbook.xml": WORKBOOK % (
            ONE_SHEET + '<sheet name="DATA" sheetId="2" r:id="rId1"/>')}),
        "no_sheets.xlsx": parts(**{"xl/workbook.xml": WORKBOOK % ""}),
        "string_amplifier.xlsx": parts(**{
            "xl/sharedStrings.xml": SST.replace("hello", "x" * (1 << 20)),
            "xl/worksheets/sheet1.xml": sheet("".join(
                '<row r="%d">%s</row>' % (r, "".join('<c t="s"><v>0</v></c>' for _ in range(20)))
                for r in range(1, 101)))}),
        "unknown_sheet_rel.xlsx": parts(**{"xl/workbook.xml": WORKBOOK % '<sheet name="Data" sheetId="1" r:id="rId42"/>'}),
        "with_chartsheet.xlsx": parts(**{
            "xl/workbook.xml": WORKBOOK % ('<sheet name="Chart1" sheetId="2" r:id="rId9"/>' + ONE_SHEET),
            "xl/_rels/workbook.xml.rels": (WB_RELS % "worksheets/sheet1.xml").replace("</Relationships>",
                '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                'chartsheet" Target="chartsheets/sheet1.xml"/></Relationships>')}),
    }
    # A compound file's header: the legacy binary workbook, and an encrypted
    # package, which is a compound file holding the stream "EncryptedPackage".
    compound = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504)
    encrypted_name = "EncryptedPackage".encode("utf-16-le")
    strict_ns = NS.replace("http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                           "http://purl.oclc.org/ooxml/spreadsheetml/main")
    cases.update({
        "legacy.xls": compound + b"Workbook".join([b"\0" * 64] * 2),
        "encrypted.xlsx": compound + b"\0" * 1024 + encrypted_name + b"\0" * 64,
        "strict.xlsx": parts(**{
            "_rels/.rels": ROOT_RELS.replace("http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
                                             "http://purl.oclc.org/ooxml/officeDocument/relationships/"),
            "xl/workbook.xml": WORKBOOK.replace(NS, strict_ns) % ONE_SHEET}),
        "binary.xlsb": parts(**{"_rels/.rels": ROOT_RELS.replace("xl/workbook.xml", "xl/workbook.bin"),
                                "xl/workbook.bin": b"\x83\x01\x00"}),
        "amp_sheet_name.xlsx": parts(**{"xl/workbook.xml": WORKBOOK % '<sheet name="A &amp; B &#38; C" sheetId="1" r:id="rId1"/>'}),
        "date1904.xlsx": parts(**{"xl/workbook.xml": WORKBOOK.replace("<sheets>", '<workbookPr date1904="1"/><sheets>') % ONE_SHEET,
                                  "xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1" s="0"><v>40000</v></c></row>')}),
        "carriage_return.xlsx": parts(**{"xl/sharedStrings.xml": SST.replace("hello", "one_x000D_\ntwo")}),
        "blank_number.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet(
            '<row r="1"><c r="A1"><v> 41</v></c><c r="B1"><v>\n+1.5E3 </v></c><c r="C1"><v>-.5</v></c></row>')}),
        "infinite_number.xlsx": parts(**{"xl/worksheets/sheet1.xml": sheet('<row r="1"><c r="A1"><v>INF</v></c></row>')}),
    })
    for name, content in cases.items():
        write(folder, name, content)


if __name__ == "__main__":
    main(sys.argv[1])
