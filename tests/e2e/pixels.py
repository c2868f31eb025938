#!/usr/bin/env python3
"""Small pixel queries on a screenshot, for the end-to-end test.

  pixels.py FILE.ppm origin           -> "X Y" of the map view's top-left
  pixels.py FILE.ppm at X Y           -> "R G B"
  pixels.py FILE.ppm same OTHER.ppm X Y W H
                                      -> "same", or the first pixel that differs
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # P6 header: magic, width, height, maxval, separated by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6", "not a binary PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def pixel(image, x, y):
    width, _, raw = image
    i = (y * width + x) * 3
    return tuple(raw[i:i + 3])


def view_origin(image):
    """The map view's top-left: the first yellow pixel of the selection
    outline around cell (0, 0), with the grey square inside it."""
    width, height, _ = image
    for y in range(height):
        for x in range(width):
            if pixel(image, x, y) == (255, 255, 0) and pixel(image, x + 10, y + 10) == (128, 128, 128):
                return x, y
    raise SystemExit("no map view found")


def main():
    image = read_ppm(sys.argv[1])
    if sys.argv[2] == "origin":
        print(*view_origin(image))
    elif sys.argv[2] == "at":
        print(*pixel(image, int(sys.argv[3]), int(sys.argv[4])))
    elif sys.argv[2] == "same":
        other = read_ppm(sys.argv[3])
        x0, y0, w, h = (int(v) for v in sys.argv[4:8])
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                if pixel(image, x, y) != pixel(other, x, y):
                    print("differs at", x, y, pixel(image, x, y), pixel(other, x, y))
                    return
        print("same")


if __name__ == "__main__":
    main()
