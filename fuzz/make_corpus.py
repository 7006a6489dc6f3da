#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets into fuzz/corpus/<target>/.

The Word target takes its seeds from the test fixtures instead (see
scripts/fuzz.sh).  Run again after changing a seed here; the files are kept
in the repository so that the fuzz run needs nothing but the sources.
"""
import os
import re
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# --- RTF post-processor -------------------------------------------------

def unconvert(rtf):
    """Turns a finished RTF back into what the exporter writes: Unicode
    escapes for the Cyrillic letters and the code page of the exporter."""
    def repl(m):
        v = int(m.group(1), 16)
        if 0xc0 <= v <= 0xff:
            return "\\u%d" % (v + 848)
        back = {0xaa: 1028, 0xba: 1108, 0xaf: 1031, 0xbf: 1111, 0xb2: 1030, 0xb3: 1110}
        if v in back:
            return "\\u%d" % back[v]
        return m.group(0)
    rtf = re.sub(r"\\'([0-9a-f]{2})", repl, rtf)
    return rtf.replace("\\ansicpg1251", "\\ansicpg1252").replace("\\fcharset204", "\\fcharset0")


def convert_seeds():
    golden = os.path.join(FIXTURES, "golden", "cyrillic.rtf")
    if os.path.exists(golden):
        with open(golden, "rb") as f:
            write("convert", "exported_cyrillic.rtf", unconvert(f.read().decode("latin-1")))
    write("convert", "escapes.rtf",
          "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
          "\\pard{\\f0\\uc0\\u1040 \\u1103\\u8212 \\u8220x\\u8222 \\u233 \\u65535 \\u123456 "
          "\\'ab quote\\'BB \\'4 \\'zz \\u-5 \\u \\\\u1041}\r\n\\par}\r\n")
    write("convert", "truncated.rtf", "{\\rtf1\\ansi \\u104")
    write("convert", "trailing_backslash.rtf", "{\\rtf1 text\\'a")


# --- dimension parser ---------------------------------------------------

def units_seeds():
    # Byte 0: unit for formatting, byte 1: precision choice, then the text.
    cases = [
        (0, 0, "1.2500in"), (4, 2, "12pt"), (1, 5, "2.54cm"), (2, 3, "25.4mm"),
        (3, 6, "6pi"), (5, 7, "3px"), (6, 8, "50%"), (7, 9, "12"),
        (0, 13, "1e308in"), (0, 7, "-0.5in"), (0, 1, "1e2in"), (0, 0, " +.5E-3cm"),
        (200, 10, "--..12PT"), (255, 14, "nan"), (0, 12, "99999999999999999999in"),
    ]
    for i, (u, p, text) in enumerate(cases):
        write("units", "dim%02d" % i, bytes([u, p]) + text.encode())


# --- PNG and SVG probes -------------------------------------------------

def png_bytes(width, height, color_type=2, bit_depth=8):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    row = b"\0" + b"\x80" * ((width * channels * bit_depth + 7) // 8)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0))
    if color_type == 3:
        out += chunk(b"PLTE", b"\0\0\0\xff\xff\xff")
    out += chunk(b"IDAT", zlib.compress(row * height))
    out += chunk(b"IEND", b"")
    return out


def probes_seeds():
    write("probes", "rgb_16x8.png", png_bytes(16, 8))
    write("probes", "palette_3x5.png", png_bytes(3, 5, 3, 1))
    write("probes", "signature_only.png", b"\x89PNG\r\n\x1a\n")
    write("probes", "header_only.png", png_bytes(1, 1)[:33])
    write("probes", "plain.svg", '  <SVG width="10" height="20">')
    write("probes", "attrs.svg",
          '<svg xmlns="http://www.w3.org/2000/svg" height = "3in" version="1.1" width="2cm">')
    write("probes", "decl.svg",
          '<?xml version="1.0"?>\n<!-- c -->\n<!DOCTYPE svg>\n<svg width="1" height="">')
    write("probes", "single_quotes.svg", "<svg width='1' height='2'>")


# --- bitmap converter ---------------------------------------------------

def bmp(bits, width, height, core=False, os2v2=False, headerless=False, colors=None):
    if bits <= 8:
        n = colors if colors is not None else (1 << bits)
        palette = b"".join(bytes([i * 37 % 256, i * 91 % 256, i * 13 % 256]) + (b"" if core else b"\0")
                           for i in range(n))
    else:
        n, palette = 0, b""
    stride = ((width * bits + 31) // 32) * 4
    # Every pixel byte names an entry of the colour table.
    limit = n if bits == 8 else 256
    pixels = bytes((x * 7 + y) % limit for y in range(abs(height)) for x in range(stride))
    if core:
        info = struct.pack("<IHHHH", 12, width, abs(height), 1, bits)
    else:
        size = 64 if os2v2 else 40
        info = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, 0, len(pixels),
                           2835, 2835, colors or 0, 0)
        info += b"\0" * (size - 40)
    body = info + palette + pixels
    if headerless:
        return body
    offset = 14 + len(info) + len(palette)
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, offset) + body


def bmp_seeds():
    # Byte 0: bit 0 chooses the header-less Word form, bit 1 also imports the
    # picture as a document picture.
    write("bmp", "rgb24_4x3.bmp", b"\x02" + bmp(24, 4, 3))
    write("bmp", "pal8_5x2.bmp", b"\x00" + bmp(8, 5, 2, colors=16))
    write("bmp", "pal4_7x3.bmp", b"\x00" + bmp(4, 7, 3))
    write("bmp", "topdown_refused.bmp", b"\x00" + bmp(4, 7, -3))
    write("bmp", "pal1_9x2.bmp", b"\x02" + bmp(1, 9, 2))
    write("bmp", "core8_3x3.bmp", b"\x00" + bmp(8, 3, 3, core=True))
    write("bmp", "os2v2_24_2x2.bmp", b"\x00" + bmp(24, 2, 2, os2v2=True))
    write("bmp", "dib24_3x2", b"\x01" + bmp(24, 3, 2, headerless=True))
    write("bmp", "dib8_2x2", b"\x03" + bmp(8, 2, 2, headerless=True, colors=2))


# --- formatting sets and property lookup --------------------------------

def props_seeds():
    write("props", "span_block.txt",
          "aprops|font-weight:bold; color:ff0000|style|Heading 1\n"
          "bprops|text-align:center;  margin-left : 1in\n"
          "cprops|page-margin-top:2in|columns|2\n"
          "ecolor|font-weight|margin-left |text-align\n")
    write("props", "styles.txt",
          "sname|Heading 1|basedon|Normal|followedby|Normal|props|font-size:16pt; font-weight:bold\n"
          "sname|Mine|basedon|Mine|props|color:00ff00\n"
          "sname|A|basedon|B\nsname|B|basedon|A|props|font-style:italic\n"
          "astyle|A\nbstyle|Mine\nefont-style|color|font-size\n")
    write("props", "failures.txt",
          "aprops|a:b;\nbprops|nocolon\ncprops|\n"
          "aPROPS|x:1|Name|v|NAME|w\nAColor|1|color|2|COLOR|3\n")
    write("props", "clones.txt",
          "aprops|font-size:10pt; color:000000|lang|uk-UA\n"
          "rlang|ru-RU|props|color:ffffff\nRfont-size|12pt|Font-Size|13pt\n")


# --- preferences file ---------------------------------------------------

PREFS_HEAD = ('<QelPreferences app="Vendrel" ver="1.0">\n'
              '\t<Select\n\t    scheme="_custom_"\n\t    autosaveprefs="1"\n\t    useenvlocale="0"\n\t/>\n')


def prefs_seeds():
    write("prefs", "full.xml",
          "<!-- header -->\n\n" + PREFS_HEAD +
          '\t<Scheme\n\t\tname="_builtin_"\n\t\tZoom="100"\n\t\t/>\n'
          '\t<Scheme\n\t\tname="_custom_"\n\t\tDeBuGTrace="1"\n'
          '\t\tTitle="Tab&#x9;here &amp; &quot;&lt;&#x416;&gt;&quot;"\n\t\tZoom="75"\n\t\t/>\n'
          '\t<Recent\n\t\tmax="4"\n\t\tname1="/home/u/\u0430.doc"\n\t\tname2="/tmp/caf&#xe9;.doc"\n\t\t/>\n'
          "</QelPreferences>\n".replace("\u0430", "\xd0\xb0"))
    write("prefs", "recent_max.xml",
          PREFS_HEAD + '<Scheme name="_custom_"/><Recent max="12" name1="a" name9="b" NAMEx="c"/>'
          "</QelPreferences>")
    write("prefs", "skipped_schemes.xml",
          PREFS_HEAD + '<Scheme Zoom="1"/><Scheme name="_BUILTIN_" a="b"/><Scheme name="_custom_"/>'
          '<Scheme name="_CUSTOM_"/></QelPreferences>')
    write("prefs", "system_defaults.xml",
          '<Defaults><SystemDefaults name="x" Zoom="150" Lang="uk-UA"/></Defaults>')


# --- custom word list ---------------------------------------------------

def wordlist_seeds():
    write("wordlist", "line_ends.dic", "\r\none\r\ntwo\nthree\rfour\n\n\r\r\nlast")
    write("wordlist", "utf8.dic", "na\xc3\xafve\n\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2\n\xe2\x82\xacuro\n")
    write("wordlist", "case_variants.dic", "apple\nbanana\nApple\ncherry\n")
    write("wordlist", "cut_sequences.dic", "ab\xc3\n\xe2\x82\na\x80z\n\xf0\x9f\x98\x80\n")


# --- editing, undo and redo ---------------------------------------------

def edit_seeds():
    # Each operation: its byte (modulo 13), a position byte, an end byte,
    # then the bytes of its own arguments (see fuzz_edit.cpp).
    def op(kind, pos, end, *rest):
        return bytes([kind, pos, end] + list(rest))
    typing = b"".join(op(0, 2 + i, 0, 0, 2 * i) for i in range(6))
    write("edit", "typing", typing + op(10, 0, 0))
    write("edit", "delete_join", op(1, 3, 9) + op(10, 0, 0) + op(1, 1, 20) + op(8, 0, 0, 2))
    write("edit", "split_format",
          op(2, 3, 0) + op(5, 2, 6, 0, 1, 0, 2, 1, 1) + op(6, 0, 12, 2, 0, 1, 3, 0)
          + op(0, 4, 0, 1, 7) + op(11, 5, 0, 2, 9, 9, 1, 2, 0))
    write("edit", "atomic_undo",
          op(7, 0, 0) + op(4, 3, 0, 0) + op(3, 6, 0) + op(5, 4, 4, 0, 1, 1, 0, 0) + op(7, 0, 0)
          + op(8, 0, 0, 0) + op(9, 0, 0, 0) + op(12, 4, 0) + op(1, 0, 30))


# --- text and UTF-8 import ----------------------------------------------

def text_seeds():
    # First byte: 0 plain text, 1 UTF-8.
    write("text", "lines.txt", "\x00a\r\nb\n\rc\rd\n")
    write("text", "latin1.txt", "\x00caf\xe9 \x00\t\x0c\x1a\r\n")
    write("text", "utf8.txt", "\x01\xef\xbb\xbf\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80\n"
                              "a\xe9bc\n\xc3\xa9")
    write("text", "cut.txt", "\x01x\xe2\x82\ny\xc3\r\xa9\xe2")


# --- hostile inputs: nesting bounds, broken encodings, long tables -------

def hostile_seeds():
    sqx = "<scrivox><section><p>%s</p></section></scrivox>"
    write("native", "nested_inline.sqx",
          sqx % ('<c props="font-weight:bold" lang="ru">a' * 40 + "b" + "</c>" * 40))
    write("native", "nesting_bound.sqx", sqx % ("<x>" * 10001 + "y" + "</x>" * 10001))
    write("native", "many_attributes.sqx",
          "<scrivox><section><p" + "".join(' a%d="v"' % k for k in range(300)) + ">x</p></section></scrivox>")
    write("native", "bad_base64.sqx",
          '<scrivox><data><d name="a">QUJD\n QQ==</d><d name="b">A===</d>'
          '<d name="c">!!!not base64***</d><d name="d">QQ=A</d></data></scrivox>')
    write("rtf", "open_groups.rtf", "{\\rtf1 a" + "{" * 10001 + "b")
    write("rtf", "colours_and_tabs.rtf",
          "{\\rtf1{\\colortbl;" + "\\red1\\green2\\blue3;" * 300 + "}"
          + "\\tx720" * 300 + " x\\par}")
    write("rtf", "codepages_and_binary.rtf",
          "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Greek;}"
          "{\\f2\\fcharset238 CE;}}\\f0 \\'cf\\'f0\xe8{\\f1\\'c1}{\\f2\\'c8}\\fs21 x"
          "{\\*\\zz\\bin4 {{{{}\\bin3 }}}y{\\pict\\bin6 \x00\x01\\par}}\\bin99 ")
    write("text", "utf8_strict.txt", "\x01\xc0\xaf\xc0\x80\xe0\x80\x80\xc3 \xc3(\xed\xa0\x80"
                                     "\xf4\x90\x80\x80\xf0\x9f\x98\x80\xf8\x88\x80\x80\x80\n")
    write("wordlist", "utf8_strict.dic", "\xc0\xaf\n\xc3 b\n\xc3(\n\xe0\x80\x80z\n\xf0\x9f\x98\x80\n"
                                         "\xed\xa0\x80\n")
    write("prefs", "wide_and_recent.xml",
          PREFS_HEAD + '<Scheme name="_custom_" Smile="a\xf0\x9f\x98\x80b"/>'
          '<Recent max="99999999999999999999"' + "".join(' name%d="f%d"' % (k, k) for k in range(1, 40))
          + "/></QelPreferences>")


if __name__ == "__main__":
    convert_seeds()
    units_seeds()
    probes_seeds()
    bmp_seeds()
    props_seeds()
    prefs_seeds()
    wordlist_seeds()
    edit_seeds()
    text_seeds()
    hostile_seeds()
