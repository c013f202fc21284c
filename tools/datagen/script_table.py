"""Writes data/script.bin, the Traditional-script tables the program maps, from OpenCC's
dictionaries dumped as text (opencc_dict -t text: "key<TAB>value value ...", one a line).

The file, little-endian, every section 8-aligned from the start of the file:
  header (48 bytes): "KVRSC\\0\\0\\0", u32 version (1), u32 tables T, u32 records R,
    u32 string bytes S, u64 file size, u64 FNV-1a 64 checksum of everything after the
    header, 8 bytes zero;
  T table entries {u32 first record, u32 records, u32 longest key in characters, u32 0};
  R records {u32 key offset, u32 value offset, u16 key bytes, u16 value bytes}, each
    table's keys unique and in UTF-8 byte order; padded to 8;
  S bytes of UTF-8 keys and values (each distinct string once); padded to 8.
The tables, in this order (src/core/script/script_convert.h names them): STPhrases,
STCharacters, TWPhrases, TWVariants, HKVariants. Only a key's first value is kept: it is
the one OpenCC's conversion writes.
"""

import argparse
import os
import struct
import sys

kMagic = b"KVRSC\0\0\0"
kVersion = 1
kTables = ["STPhrases", "STCharacters", "TWPhrases", "TWVariants", "HKVariants"]
kHeaderSize = 48


def fnv1a(data, h=1469598103934665603):
    for b in data:
        h ^= b
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def readTable(path):
    """{key: first value} of one dumped dictionary."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for lineNo, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            key, sep, values = line.partition("\t")
            value = values.split(" ")[0] if sep else ""
            if not key or not value:
                sys.exit(f"{path}:{lineNo}: not 'key<TAB>value'")
            if key in table:
                sys.exit(f"{path}:{lineNo}: '{key}' twice")
            table[key] = value
    return table


def pad8(b):
    return b + b"\0" * (-len(b) % 8)


def build(tables):
    """The file's bytes for the tables, a list of {key: value} in kTables order."""
    strings = bytearray()
    offsets = {}

    def intern(s):
        raw = s.encode("utf-8")
        if len(raw) > 0xFFFF:
            sys.exit(f"'{s[:20]}...' is too long")
        if raw not in offsets:
            offsets[raw] = len(strings)
            strings.extend(raw)
        return offsets[raw], len(raw)

    entries = bytearray()
    records = bytearray()
    count = 0
    for table in tables:
        keys = sorted(table, key=lambda k: k.encode("utf-8"))
        longest = max((len(k) for k in keys), default=0)
        entries += struct.pack("<IIII", count, len(keys), longest, 0)
        for k in keys:
            ko, kn = intern(k)
            vo, vn = intern(table[k])
            records += struct.pack("<IIHH", ko, vo, kn, vn)
        count += len(keys)
    body = pad8(bytes(entries)) + pad8(bytes(records)) + pad8(bytes(strings))
    size = kHeaderSize + len(body)
    header = kMagic + struct.pack("<IIIIQQQ", kVersion, len(tables), count, len(strings), size,
                                  fnv1a(body), 0)
    assert len(header) == kHeaderSize
    return header + body


def writeSample(dictPath, out):
    """Simplified text to check the conversion on against OpenCC's: every word of the
    dictionary on a line of its own, then runs of two to eight words on one line, so that
    phrases span the seams of words as they do in typed sentences."""
    with open(dictPath, encoding="utf-8") as f:
        words = [line.split("\t", 1)[0] for line in f if line.strip()]
    with open(out, "w", encoding="utf-8") as f:
        for w in words:
            f.write(w + "\n")
        for i in range(0, len(words), 5):
            f.write("".join(words[i:i + 2 + i % 7]) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dicts", help="folder of NAME.txt dumps of OpenCC's tables")
    ap.add_argument("--out", help="the file to write (data/script.bin)")
    ap.add_argument("--sample", nargs=2, metavar=("DICT", "OUT"),
                    help="only write the check text from the words of DICT (dict_sys.txt)")
    args = ap.parse_args()
    if args.sample:
        writeSample(*args.sample)
        return
    if not args.dicts or not args.out:
        ap.error("--dicts and --out are needed")
    tables = [readTable(os.path.join(args.dicts, name + ".txt")) for name in kTables]
    data = build(tables)
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, args.out)
    sizes = ", ".join(f"{n} {len(t)}" for n, t in zip(kTables, tables))
    print(f"script.bin: {len(data)} bytes ({sizes})", file=sys.stderr)


if __name__ == "__main__":
    main()
