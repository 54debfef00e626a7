"""The program's stored layouts, for the scripts that lay out working folders: a version 2.1
bulletin file (NAME.TK) and a configuration (TESSERA2.CFG). One place for the byte offsets."""
import struct

DEFAULT_BOX = (14, 7, 15, 8, 2, 1, 177)  # text, fill, border, shadow, design, alignment, fill char


def _int(b, at, v):
    b[at:at + 2] = struct.pack('<h', v)


def _text(b, at, text, width):
    t = text.encode('latin-1') if isinstance(text, str) else text
    b[at:at + width] = t[:width].ljust(width, b' ')


def bulletin(body=b'', name='NEWS', mode='Y', output_dir=0, clear=0, no_pause=0, no_stop=0,
             header=DEFAULT_BOX, footer=DEFAULT_BOX, header_lines=(), footer_lines=(),
             body_color=7, highlight=15, pause=0):
    b = bytearray(b' ' * 773)
    _text(b, 0, 'Tesserak 2.1', 12)
    _text(b, 12, name, 8)
    b[20] = ord(mode)
    for at, v in ((21, output_dir), (23, clear), (25, no_pause), (27, no_stop)):
        _int(b, at, v)
    for base, box, lines in ((29, header, header_lines), (393, footer, footer_lines)):
        for i, v in enumerate(box):
            _int(b, base + 2 * i, v)
        for n, line in enumerate(lines):
            _text(b, base + 14 + 70 * n, line, 70)
    for at, v in ((757, body_color), (759, highlight), (761, pause)):
        _int(b, at, v)
    return bytes(b) + body


def config(style=1, color_ext='BBS', plain_ext='TXT', editor='TED'):
    c = bytearray(b' ' * 1322)
    for base in (0, 364):
        for i, v in enumerate(DEFAULT_BOX):
            _int(c, base + 2 * i, v)
    _int(c, 728, 7)
    _int(c, 730, 15)
    _text(c, 1272, color_ext, 3)
    _text(c, 1275, plain_ext, 3)
    _int(c, 1278, style)
    _text(c, 1280, editor, 40)
    _int(c, 1320, 0)
    return bytes(c)


def write_shape(path, unit, size):
    """Writes size bytes of unit repeated (whole units where they fit) to path, a megabyte at a time."""
    chunk = unit * ((1 << 20) // len(unit) + 1)
    with open(path, 'wb') as f:
        left = size
        while left > 0:
            piece = chunk[:min(left, len(chunk) - len(chunk) % len(unit))]
            f.write(piece)
            left -= len(piece)
