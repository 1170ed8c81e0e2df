#!/usr/bin/env python3
"""Cuts the page's three fonts into slices by character, each slice a font of
its own with its own @font-face and unicode-range, so that the browser asks
only for the slices whose characters the page draws.

The Chinese font holds what it held as one file (every character of the
page's parts, GB2312, ASCII, the CJK and full-width punctuation); its first
slice is the page's own characters with ASCII and the punctuation, then
GB2312's first level (its common hanzi) in small slices, the second level in
larger ones, the rest last. The two Latin fonts: ASCII first, then the rest of Latin, the general
punctuation, and the other scripts.
Outlines, metrics, hinting, names and layout features stay as they are.

    slice_fonts.py OUT_DIR LACE.ttf SCRIPT.ttf TYPE.ttf PAGE_FILE...

writes into OUT_DIR: every slice (<font>-<n>.ttf), fonts.bin (the slices one
after another), font_slices.inc (a C++ table: name, offset, size),
fonts.css (the @font-face rules) and preload.html (the first slices, asked
for at once).
"""
import io
import os
import sys
from concurrent.futures import ProcessPoolExecutor

from fontTools import subset
from fontTools.ttLib import TTFont

ASCII = set(range(0x20, 0x7F))
PUNCTUATION = (set(range(0x3000, 0x3040))  # CJK symbols and punctuation
               | set(range(0xFF00, 0xFFF0))  # half-width and full-width forms
               | {0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x00B7})
LEVEL_ONE_SLICE = 50  # about 25 KB each: a few for a screen of Chinese names
LEVEL_TWO_SLICE = 120


def gb2312_levels():
    # Every two-byte code of EUC-CN that the codec knows, rather than a copied
    # table: rows 0xB0-0xD7 are the first level, 0xD8-0xF7 the second, the
    # rows before them symbols.
    symbols, one, two = [], [], []
    for lead in range(0xA1, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                c = ord(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                continue
            (symbols if lead < 0xB0 else one if lead < 0xD8 else two).append(c)
    return symbols, one, two


def page_chars(pages):
    codes = set()
    for page in pages:
        with open(page, encoding="utf-8") as f:
            codes |= {ord(c) for c in f.read() if ord(c) >= 0x20}
    return codes


def chunks(codes, size):
    return [codes[i:i + size] for i in range(0, len(codes), size)]


def lace_slices(cmap, pages):
    symbols, one, two = gb2312_levels()
    first = sorted((page_chars(pages) | ASCII | PUNCTUATION) & cmap)
    taken = set(first)
    rest = []
    for group, size in ((one, LEVEL_ONE_SLICE), (two, LEVEL_TWO_SLICE), (symbols, LEVEL_TWO_SLICE)):
        codes = sorted(set(group) & cmap - taken)
        taken |= set(codes)
        rest += chunks(codes, size)
    return [first] + rest


def latin_slices(cmap, within=None):
    codes = set(cmap) if within is None else set(cmap) & within
    first = sorted(codes & ASCII)
    latin = sorted(c for c in codes - ASCII if c <= 0x24F)
    punctuation = sorted(c for c in codes if 0x2000 <= c <= 0x206F)
    other = sorted(codes - ASCII - set(latin) - set(punctuation))
    return [s for s in (first, latin, punctuation, other) if s]


def ranges(codes):
    out = []
    start = prev = None
    for c in sorted(codes):
        if prev is not None and c == prev + 1:
            prev = c
            continue
        if start is not None:
            out.append((start, prev))
        start = prev = c
    if start is not None:
        out.append((start, prev))
    return ",".join(f"U+{a:X}" if a == b else f"U+{a:X}-{b:X}" for a, b in out)


def cut(args):
    path, codes = args
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    # The baseline table places the hanzi beside Latin text as the full font does.
    options.drop_tables = [t for t in options.drop_tables if t != "BASE"]
    # The font's own time stamp, so that every build makes the same bytes.
    font = TTFont(path, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codes)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def main(out_dir, lace, script, type_, pages):
    # family, file, slices, font-face extras
    families = [
        ("WBType", "type", type_, latin_slices(TTFont(type_).getBestCmap(), ASCII | set(range(0xC0, 0x250)))),
        ("WBLace", "lace", lace, lace_slices(set(TTFont(lace).getBestCmap()), pages)),
        ("WBScript", "script", script, latin_slices(TTFont(script).getBestCmap())),
    ]
    jobs = [(path, codes) for _, _, path, slices in families for codes in slices]
    with ProcessPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        fonts = list(pool.map(cut, jobs, chunksize=4))

    os.makedirs(out_dir, exist_ok=True)
    # The slices of an earlier build, whose count the page's characters set.
    for name in os.listdir(out_dir):
        if name.endswith(".ttf"):
            os.remove(os.path.join(out_dir, name))
    css, preload, table, blob = [], [], [], bytearray()
    at = 0
    for family, stem, _, slices in families:
        for n, codes in enumerate(slices):
            name = f"{stem}-{n}.ttf"
            data = fonts[at]
            at += 1
            with open(os.path.join(out_dir, name), "wb") as f:
                f.write(data)
            table.append(f'{{"{name}", {len(blob)}, {len(data)}}},')
            blob += data
            css.append(f'@font-face{{font-family:"{family}";src:url("__FONTPATH__{name}") format("truetype");'
                       f'font-display:swap;unicode-range:{ranges(codes)}}}')
            if n == 0:
                preload.append(f'<link rel="preload" href="__FONTPATH__{name}" as="font" type="font/ttf" crossorigin>')
    with open(os.path.join(out_dir, "fonts.bin"), "wb") as f:
        f.write(blob)
    with open(os.path.join(out_dir, "font_slices.inc"), "w") as f:
        f.write("// Made by cmake/slice_fonts.py: each slice's name, offset in fonts.bin and size.\n")
        f.write("\n".join(table) + "\n")
    with open(os.path.join(out_dir, "fonts.css"), "w") as f:
        f.write("\n".join(css) + "\n")
    with open(os.path.join(out_dir, "preload.html"), "w") as f:
        f.write("\n".join(preload) + "\n")


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
