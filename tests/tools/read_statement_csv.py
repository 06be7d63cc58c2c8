#!/usr/bin/env python3
"""Reads a statement CSV with Python's own csv module, independently of the program that wrote it.

Prints one line per row, each field as the hex of its UTF-8 bytes ("-" for an empty field), so
that the test compares exact field contents whatever they hold. Fails on a row of another width.
"""
import csv
import sys

with open(sys.argv[1], newline="", encoding="utf-8", errors="strict") as f:
    rows = list(csv.reader(f, strict=True))
width = len(rows[0]) if rows else 0
for row in rows:
    if len(row) != width:
        sys.exit("row of %d fields, header has %d" % (len(row), width))
    print(" ".join(field.encode("utf-8").hex() or "-" for field in row))
