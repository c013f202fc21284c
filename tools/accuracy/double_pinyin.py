#!/usr/bin/env python3
"""Double pinyin against full pinyin on the dev corpora.

Each clause's gold syllables are written in the keys of each double-pinyin scheme (by
`kavri-cli --scheme S spell`, from the engine's own charts) and converted by
`kavri-cli --scheme S` in batch mode; the top-1 is compared with what full pinyin gives for
the letters run together, as a user types them (measure.py's input). Where the two differ,
the clause is converted once more in full pinyin with an apostrophe between every syllable:
when that gives the double-pinyin result, full pinyin was ambiguous (its letters split into
other syllables) and double pinyin, whose keys fix every boundary, was not. Any other
difference is a fault of double pinyin and is listed.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import ROOT, find_cli  # noqa: E402

SCHEMES = ["ms", "xiaohe", "ziranma", "sogou", "abc", "pyjj"]


def read_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if "\t" in line:
                clause, pinyin = line.split("\t", 1)
                rows.append((clause, pinyin.split()))
    return rows


def run(cli, args, lines):
    out = subprocess.run([cli, "-n", "1"] + args, input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout
    got = out.split("\n")[:len(lines)]
    return [g.split("\t")[0] for g in got]


def main():
    corpora = os.path.join(ROOT, "..", "shared", "corpus")
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("corpus", nargs="*",
                    default=[os.path.join(corpora, "dev.tsv"), os.path.join(corpora, "dev2.tsv")])
    ap.add_argument("--cli", help="kavri-cli to run (default: the newest one under build/)")
    ap.add_argument("--scheme", action="append", choices=SCHEMES,
                    help="schemes to measure (default: all)")
    ap.add_argument("--show", type=int, default=5, help="differences to list per scheme")
    args = ap.parse_args()
    cli = args.cli or find_cli()
    if not cli:
        sys.exit("no kavri-cli under build/: build first")
    schemes = args.scheme or SCHEMES

    rows = []
    for path in args.corpus:
        rows += read_rows(path)
    full = run(cli, ["--scheme", "quanpin"], ["".join(p) for _, p in rows])
    forced = run(cli, ["--scheme", "quanpin"], ["'".join(p) for _, p in rows])
    full_right = sum(f == c for f, (c, _) in zip(full, rows))
    print("%d clauses; full pinyin top-1 %.1f %%, with an apostrophe between syllables %.1f %%"
          % (len(rows), 100.0 * full_right / len(rows),
             100.0 * sum(f == c for f, (c, _) in zip(forced, rows)) / len(rows)))
    print("%-8s %8s %6s %10s %6s %7s" % ("scheme", "spelled", "same", "ambiguous", "other",
                                         "top-1"))
    for scheme in schemes:
        keys = run_spell(cli, scheme, [" ".join(p) for _, p in rows])
        spelled = [i for i, k in enumerate(keys) if k]
        got = run(cli, ["--scheme", scheme], [keys[i] for i in spelled])
        same = right = 0
        ambiguous = []
        other = []
        for i, g in zip(spelled, got):
            right += g == rows[i][0]
            if g == full[i]:
                same += 1
            elif g == forced[i]:
                ambiguous.append((i, g))
            else:
                other.append((i, g))
        print("%-8s %8d %6d %10d %6d %6.1f%%" % (scheme, len(spelled), same, len(ambiguous),
                                                 len(other), 100.0 * right / len(rows)))
        for kind, cases in (("ambiguous", ambiguous), ("OTHER", other)):
            for i, g in cases[:args.show]:
                print("    %-9s %s  %s: full pinyin %s, keys %s %s" % (
                    kind, rows[i][0], " ".join(rows[i][1]), full[i], keys[i], g))


def run_spell(cli, scheme, lines):
    out = subprocess.run([cli, "--scheme", scheme, "spell"], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout
    return out.split("\n")[:len(lines)]


if __name__ == "__main__":
    main()
