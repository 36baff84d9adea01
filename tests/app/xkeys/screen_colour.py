#!/usr/bin/env python3
"""Counts the pixels of one colour on the X server's screen, read from the frame buffer file that
Xvfb keeps (-fbdir): an X window dump of the whole screen.

    screen_colour.py <Xvfb_screen0> <red> <green> <blue>
    screen_colour.py <Xvfb_screen0> dark <x> <y> <width> <height>

Prints the count. The road test judges by it which window shows in front where only the screen
tells (the windows inside the main frame are no windows of the X server). The second form counts
the pixels of text (each channel below 128) in a rectangle of the screen: whether a field or a
status line shows something."""
import struct
import sys


def count(path, rgb=None, area=None):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise SystemExit(f"{path}: not an X window dump (version {version})")
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    colours = fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"{path}: {bits_per_pixel} bits a pixel, 32 expected")
    start = header_size + colours * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    wanted = sum((value << shift(mask)) & mask for value, mask in zip(rgb or [], masks))
    everything = masks[0] | masks[1] | masks[2]
    left, top, right, bottom = 0, 0, width, height
    if area:
        left, top = max(area[0], 0), max(area[1], 0)
        right, bottom = min(area[0] + area[2], width), min(area[1] + area[3], height)

    def dark(pixel):
        return all(((pixel & mask) >> shift(mask)) < 128 for mask in masks)

    found = 0
    for y in range(top, bottom):
        row = data[start + y * bytes_per_line : start + y * bytes_per_line + width * 4]
        for pixel in struct.unpack(f"{order}{width}I", row)[left:right]:
            if (dark(pixel) if rgb is None else pixel & everything == wanted):
                found += 1
    return found


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[2] == "dark":
        print(count(sys.argv[1], area=[int(v) for v in sys.argv[3:7]]))
    elif len(sys.argv) == 5:
        print(count(sys.argv[1], [int(v) for v in sys.argv[2:5]]))
    else:
        raise SystemExit(__doc__)
