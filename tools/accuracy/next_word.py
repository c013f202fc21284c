#!/usr/bin/env python3
"""How often the next word of a clause is among the first five offered after its previous word.

Each clause of the corpora (dev and dev2 by default; `clause<TAB>pinyin` lines) is split into
the words of kavri's language model (data/lm.bin, by lm_split.cpp: the likeliest split under
the model's trigrams); every word after the first is a next word to guess from the word before
it. kavri's answer is `kavri-cli -n N predict` (next_words.bin, without any user history);
libime's is its own next-word list (zh_CN.lm.predict as the generator dumps it into
tools/datagen/work/libime_predict.txt, its words for each word by their score), so
tools/datagen/generate.sh must have run once (its fetch step is enough with `libime-bin`).

Prints, for each corpus and its technical and narrative halves, the share of next words found
among the first N (5 by default) and, apart, among those whose previous word has any list.
"""
import argparse
import collections
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import measure  # noqa: E402  (the corpus readers and the tool's finder)

ROOT = measure.ROOT
WORK = os.path.join(ROOT, "tools", "datagen", "work")


def splitter(data):
    """Builds lm_split against kavri's reader when it is missing or older than its sources."""
    out_dir = os.path.join(ROOT, "build", "accuracy")
    os.makedirs(out_dir, exist_ok=True)
    exe = os.path.join(out_dir, "lm_split")
    srcs = [os.path.join(HERE, "lm_split.cpp")] + [
        os.path.join(ROOT, "src", "core", p)
        for p in ("lm/language_model.cpp", "fs_map.cpp", "text.cpp", "utf.cpp")]
    if not os.path.isfile(exe) or max(map(os.path.getmtime, srcs)) > os.path.getmtime(exe):
        subprocess.run(["g++", "-std=c++20", "-O2", "-I" + os.path.join(ROOT, "src")] + srcs +
                       ["-o", exe], check=True)
    return exe


def split_clauses(exe, data, clauses):
    proc = subprocess.run([exe, os.path.join(data, "lm.bin")], input="\n".join(clauses) + "\n",
                          capture_output=True, text=True, encoding="utf-8", check=True)
    return [line.split() for line in proc.stdout.split("\n")[:len(clauses)]]


def kavri_lists(cli, data, words, n):
    cmd = [cli, "-n", str(n), "--data", data, "predict"]
    proc = subprocess.run(cmd, input="\n".join(words) + "\n", capture_output=True, text=True,
                          encoding="utf-8", check=False)
    if proc.returncode != 0:
        sys.exit("kavri-cli predict failed (%d): %s" % (proc.returncode, proc.stderr.strip()))
    lines = proc.stdout.split("\n")
    out = {}
    for word, line in zip(words, lines):
        cols = line.split("\t")
        # Only a list after the word itself counts: a shorter suffix is another word.
        out[word] = cols[1:] if cols[0] == word else []
    return out


def libime_lists(n):
    path = os.path.join(WORK, "libime_predict.txt")
    if not os.path.isfile(path):
        sys.exit("%s missing; run tools/datagen/generate.sh (its fetch step) once" % path)
    scored = collections.defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) != 2 or parts[0].count("|") != 1:
                continue
            w1, w2 = parts[0].split("|")
            scored[w1].append((-float(parts[1]), len(scored[w1]), w2))
    return {w: [w2 for _, _, w2 in sorted(v)[:n]] for w, v in scored.items()}


def count(pairs, lists):
    found = listed = hits_listed = 0
    for prev, nxt in pairs:
        offered = lists.get(prev, [])
        if offered:
            listed += 1
        if nxt in offered:
            found += 1
            hits_listed += 1
    return found, listed, hits_listed


def report(name, pairs, tables):
    parts = ["%-10s %5d next words" % (name, len(pairs))]
    for label, lists in tables:
        found, listed, hits = count(pairs, lists)
        parts.append("%s %5.1f %% (%5.1f %% of %d with a list)" % (
            label, 100.0 * found / max(len(pairs), 1), 100.0 * hits / max(listed, 1), listed))
    print("  ".join(parts))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    corpora = os.path.join(ROOT, "..", "shared", "corpus")
    ap.add_argument("corpus", nargs="*",
                    default=[os.path.join(corpora, "dev.tsv"), os.path.join(corpora, "dev2.tsv")],
                    help="corpora to measure (default: dev and dev2)")
    ap.add_argument("--cli", default=None, help="kavri-cli binary (default: newest under build/)")
    ap.add_argument("--data", default=os.path.join(ROOT, "data"), help="data directory")
    ap.add_argument("-n", type=int, default=5, help="next words offered (default 5)")
    args = ap.parse_args()
    cli = args.cli or measure.find_cli()
    if not cli:
        sys.exit("kavri-cli not found; build it or pass --cli")
    exe = splitter(args.data)
    libime = libime_lists(args.n)
    print("next word among the first %d offered after the word before it" % args.n)
    for corpus in args.corpus:
        rows = measure.read_corpus(corpus)
        if not rows:
            sys.exit("no clauses in %s" % corpus)
        splits = split_clauses(exe, args.data, [clause for clause, _ in rows])
        prevs = sorted({w for words in splits for w in words[:-1]})
        ours = kavri_lists(cli, args.data, prevs, args.n)
        tables = [("kavri", ours), ("libime", libime)]
        pairs_of = [list(zip(words, words[1:])) for words in splits]
        name = os.path.basename(corpus)
        report(name, [p for ps in pairs_of for p in ps], tables)
        for label, idx in measure.halves(measure.groups_by_kind(rows, measure.read_sources(corpus))):
            if idx:
                report("  " + label.split()[0], [p for i in idx for p in pairs_of[i]], tables)


if __name__ == "__main__":
    main()
