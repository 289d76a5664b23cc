#!/usr/bin/env python3
"""Writes cp437_glyphs.txt, the glyph of every byte of code page 437, from
sources apart from the program's own table: Python's cp437 codec for the
bytes 0x20-0x7E and 0x80-0xFF, and the Unicode names of the PC's glyphs of
the control codes (looked up in Python's Unicode database). Run it from this
folder: python3 cp437_glyphs.py > cp437_glyphs.txt"""

import unicodedata

# The glyphs that the PC shows for the control codes 0x01-0x1F and 0x7F.
CONTROL_GLYPHS = {
    0x01: "WHITE SMILING FACE",
    0x02: "BLACK SMILING FACE",
    0x03: "BLACK HEART SUIT",
    0x04: "BLACK DIAMOND SUIT",
    0x05: "BLACK CLUB SUIT",
    0x06: "BLACK SPADE SUIT",
    0x07: "BULLET",
    0x08: "INVERSE BULLET",
    0x09: "WHITE CIRCLE",
    0x0A: "INVERSE WHITE CIRCLE",
    0x0B: "MALE SIGN",
    0x0C: "FEMALE SIGN",
    0x0D: "EIGHTH NOTE",
    0x0E: "BEAMED EIGHTH NOTES",
    0x0F: "WHITE SUN WITH RAYS",
    0x10: "BLACK RIGHT-POINTING POINTER",
    0x11: "BLACK LEFT-POINTING POINTER",
    0x12: "UP DOWN ARROW",
    0x13: "DOUBLE EXCLAMATION MARK",
    0x14: "PILCROW SIGN",
    0x15: "SECTION SIGN",
    0x16: "BLACK RECTANGLE",
    0x17: "UP DOWN ARROW WITH BASE",
    0x18: "UPWARDS ARROW",
    0x19: "DOWNWARDS ARROW",
    0x1A: "RIGHTWARDS ARROW",
    0x1B: "LEFTWARDS ARROW",
    0x1C: "RIGHT ANGLE",
    0x1D: "LEFT RIGHT ARROW",
    0x1E: "BLACK UP-POINTING TRIANGLE",
    0x1F: "BLACK DOWN-POINTING TRIANGLE",
    0x7F: "HOUSE",
}

print("# The glyph of every byte of code page 437, written by cp437_glyphs.py:")
print("# byte, the glyph in UTF-8, its code point and its Unicode name.")
print("# Byte 00 shows as a blank.")
for byte in range(256):
    if byte == 0:
        glyph = " "
    elif byte in CONTROL_GLYPHS:
        glyph = unicodedata.lookup(CONTROL_GLYPHS[byte])
    else:
        glyph = bytes([byte]).decode("cp437")
    name = unicodedata.name(glyph)
    print("%02X %s U+%04X %s" % (byte, glyph.encode("utf-8").hex().upper(), ord(glyph), name))
