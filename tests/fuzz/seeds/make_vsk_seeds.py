#!/usr/bin/env python3
"""Writes the seed inputs of the configuration file's fuzz target: small
files of every block layout the loader reads, and the damaged headers it
must refuse. Each seed is the target's input: a flag byte (0: the bytes as
they come) and the file. Run from this folder: ./make_vsk_seeds.py"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz_vsk")
CARDS, READERS, TZ, HOLIDAYS, LINKS, CONTROLLER, MODES, OPERATORS = 255, 254, 253, 252, 251, 250, 249, 248


def s(text):
    b = text.encode("cp1251")
    return bytes([len(b)]) + b


def block(kind, version, records, extra=0):
    payload = b"".join(records)
    return struct.pack("<BBII", kind, version, len(payload) + extra, len(records)) + payload


def card(cid, version, name="Ли"):
    number = struct.pack("<I", 1000 + cid) if version >= 2 else struct.pack("<H", 1000 + cid)
    rec = struct.pack("<IB", cid, 0x81) + number + struct.pack("<iiH", 45000, 46000, 1234) + bytes([0, 1, 0xFE, 0xFF, 7])
    return rec + (s(name) if version >= 1 else b"")


def reader(rid, version):
    return struct.pack("<I", rid) + bytes(range(1, 9)) + (s("Двор") if version in (1, 2) else b"")


def tz(tid):
    return struct.pack("<I", tid) + bytes([8, 0, 17, 30, 0x1F, 1]) * 4


def holiday(hid):
    return struct.pack("<IBi", hid, 1, 45292)


def link(lid):
    return struct.pack("<I", lid) + bytes([0, 1, 2, 3, 4])


def controller(version):
    return {
        0: bytes([0x42, 6, 3, 0x0F, 0x0F, 1]),
        1: bytes([0x42, 6, 3, 0x0F, 0x0F, 1, 9, 0, 0]),
        2: struct.pack("<H", 0x1234) + bytes([6, 3, 0x0F, 0x0F, 1, 9, 0, 0, 16, 26, 1, 16]),
        3: struct.pack("<H", 0x1234) + bytes([6, 3, 0x0F, 0x0F, 1, 9, 16, 26, 1, 16]),
    }[version]


def operator(oid):
    return struct.pack("<IB", oid, 0xFF) + s("Оператор") + s("пароль")


def blocks(file_version, card_v=3, reader_v=3, controller_v=3, other_v=3):
    parts = [
        block(CARDS, card_v, [card(1, card_v), card(10000, card_v, "")]),
        block(READERS, reader_v, [reader(0, reader_v), reader(3, reader_v)]),
        block(TZ, other_v, [tz(0), tz(15)]),
        block(HOLIDAYS, other_v, [holiday(31)]),
        block(LINKS, other_v, [link(0), link(99)]),
        block(CONTROLLER, controller_v, [controller(controller_v)]),
        block(MODES, 0, [bytes([0, 1, 2, 3])]),
    ]
    if file_version == 1:
        parts.append(block(OPERATORS, other_v, [operator(0), operator(31)]))
    return parts


def file(file_version, parts):
    return b"Vostrelian!" + bytes([file_version]) + b"".join(parts)


def write(name, data):
    with open(os.path.join(OUT, name + ".bin"), "wb") as f:
        f.write(b"\0" + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    current = blocks(1)
    write("v1-small", file(1, current))
    write("v0-cards0-readers1-controller0", file(0, blocks(0, card_v=0, reader_v=1, controller_v=0, other_v=0)))
    write("v0-cards1-readers2-controller1", file(0, blocks(0, card_v=1, reader_v=2, controller_v=1, other_v=1)))
    write("v0-cards2-controller2", file(0, blocks(0, card_v=2, controller_v=2, other_v=2)))
    write("v1-empty-blocks", file(1, [block(k, 3, []) for k in (CARDS, READERS, TZ, HOLIDAYS, LINKS)]
                               + current[5:7] + [block(OPERATORS, 3, [])]))
    # The damaged headers a current file is refused for: the cards block's
    # type byte, a size one more or one less, bytes after the last block.
    good = file(1, current)
    retyped = bytearray(good)
    retyped[12] = 0xFE
    write("v1-cards-type-changed", bytes(retyped))
    for change, name in ((1, "plus"), (-1, "minus")):
        damaged = bytearray(good)
        size = struct.unpack_from("<I", damaged, 14)[0] + change
        struct.pack_into("<I", damaged, 14, size)
        write("v1-cards-size-" + name + "-one", bytes(damaged))
    write("v1-trailing-bytes", good + b"\xEE" * 16)
    # A version byte or a count changed: the records no longer tile their
    # block. And a version-0 header over a file with operators.
    controller = 12 + sum(len(b) for b in current[:5])
    for at, value, name in ((13, 0, "v1-cards-version-0"), (controller + 1, 4, "v1-controller-version-4"),
                            (18, 0, "v1-cards-count-0"), (11, 0, "v0-header-over-operators")):
        damaged = bytearray(good)
        damaged[at] = value
        write(name, bytes(damaged))
    write("v1-without-operators", file(1, current[:7]))


main()
