#!/usr/bin/env python3
"""Conversion accuracy of kavri-cli on corpora of clauses with their pinyin (dev and dev2 by default).

Each corpus line is `clause<TAB>pinyin syllables separated by spaces`; the letters run
together are what a user types. kavri-cli runs in batch mode (no user data, nothing learned
between lines) and its first field is the text got by accepting the first candidate until the
input is used up.

Prints top-1 clause accuracy, character accuracy (equal positions of outputs as long as the
clause, over all characters of the corpus, so a wrong-length output counts every character as
wrong) and the most frequent kinds of errors. With --nbest N it also says where the right clause
stands among the first N candidates, and with --rescore which of those libime's word model
would put first as a bigram and as a trigram model (built from the generator's unpacked libime,
tools/datagen/work/, so tools/datagen/generate.sh must have run once): how much a decoder
scoring as the model does would gain on the same candidates.
"""
import argparse
import collections
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def find_cli():
    build = os.path.join(ROOT, "build")
    found = []
    if os.path.isdir(build):
        for name in sorted(os.listdir(build)):
            for cand in (os.path.join(build, name, "kavri-cli"),
                         os.path.join(build, "kavri-cli")):
                if os.path.isfile(cand) and os.access(cand, os.X_OK):
                    found.append(cand)
    if not found:
        return None
    return max(found, key=os.path.getmtime)


def read_corpus(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or "\t" not in line:
                continue
            clause, pinyin = line.split("\t", 1)
            rows.append((clause, "".join(pinyin.split())))
    return rows


def read_sources(corpus_path):
    src = os.path.join(os.path.dirname(corpus_path),
                       os.path.basename(corpus_path).replace(".tsv", ".src.tsv"))
    kinds = {}
    if not os.path.isfile(src):
        return kinds
    with open(src, encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\r\n").split("\t")
            if len(cols) >= 2:
                kinds[cols[0]] = cols[1].split("=", 1)[0]
    return kinds


def convert(cli, data, inputs, n=1):
    """The candidates of each input, first the top conversion; with n > 1, up to n of them."""
    cmd = [cli, "-n", str(max(n, 1))]
    if data:
        cmd += ["--data", data]
    proc = subprocess.run(cmd, input="\n".join(inputs) + "\n", capture_output=True,
                          text=True, encoding="utf-8", check=False)
    if proc.returncode != 0:
        sys.exit("kavri-cli failed (%d): %s" % (proc.returncode, proc.stderr.strip()))
    lines = proc.stdout.split("\n")
    return [lines[i].split("\t") if i < len(lines) else [""] for i in range(len(inputs))]


def full_candidates(cands):
    """The candidates as long as the top conversion: the sentences that use all the input,
    not the words that cover its beginning."""
    return [c for c in cands if len(c) == len(cands[0])]


WORK = os.path.join(ROOT, "tools", "datagen", "work")


def sentence_scorer():
    """Builds lm_sentence against the generator's unpacked libime when it is missing or older
    than its source; None (with the reason on stderr) when the libime tree is not there."""
    usr = os.path.join(WORK, "root", "usr")
    libs = os.path.join(usr, "lib", "x86_64-linux-gnu")
    model = os.path.join(libs, "libime", "zh_CN.lm")
    if not os.path.isfile(model):
        print("--rescore: %s missing; run tools/datagen/generate.sh once" % model, file=sys.stderr)
        return None
    src = os.path.join(ROOT, "tools", "accuracy", "lm_sentence.cpp")
    exe = os.path.join(WORK, "lm_sentence")
    if not os.path.isfile(exe) or os.path.getmtime(src) > os.path.getmtime(exe):
        subprocess.run(["g++", "-std=c++17", "-O2", "-I" + os.path.join(usr, "include", "LibIME"),
                        "-I" + os.path.join(usr, "include", "Fcitx5", "Utils"), src, "-L" + libs,
                        "-Wl,-rpath-link," + libs, "-lIMECore", "-o", exe], check=True)
    return exe, model, libs


def model_scores(scorer, order, texts):
    exe, model, libs = scorer
    proc = subprocess.run([exe, model, str(order)], input="\n".join(texts) + "\n",
                          capture_output=True, text=True, encoding="utf-8", check=True,
                          env=dict(os.environ, LD_LIBRARY_PATH=libs))
    return [float(v) for v in proc.stdout.split()]


def rerank(candidates, scores):
    """Each input's candidate with the highest score (the earlier one on a tie)."""
    out = []
    i = 0
    for cands in candidates:
        own = scores[i:i + len(cands)]
        i += len(cands)
        out.append(cands[max(range(len(cands)), key=lambda j: (own[j], -j))])
    return out


def groups_by_kind(rows, kinds):
    """The indexes of the rows, by the kind of source their clause came from."""
    groups = collections.defaultdict(list)
    for i, (g, _) in enumerate(rows):
        groups[kinds.get(g, "")].append(i)
    return groups


def print_scores(label, rows, outputs, kinds):
    clauses, total, right, chars = score(rows, outputs)
    parts = []
    groups = groups_by_kind(rows, kinds)
    if len(groups) > 1:
        for name, idx in sorted(groups.items()):
            c, t, _, _ = score([rows[i] for i in idx], [outputs[i] for i in idx])
            parts.append("%s %.1f %%" % (name or "(unknown)", 100.0 * c / t))
    print("  %-42s top-1 %.1f %%, characters %.1f %%%s" % (
        label, 100.0 * clauses / total, 100.0 * right / chars,
        " (" + ", ".join(parts) + ")" if parts else ""))


def error_kinds(gold, got):
    if len(gold) != len(got):
        return ["length %+d" % (len(got) - len(gold))]
    kinds = []
    i = 0
    while i < len(gold):
        if gold[i] == got[i]:
            i += 1
            continue
        j = i
        while j < len(gold) and gold[j] != got[j]:
            j += 1
        kinds.append("%s→%s" % (gold[i:j], got[i:j]))
        i = j
    return kinds


def score(rows, outputs):
    clauses = sum(1 for (g, _), o in zip(rows, outputs) if g == o)
    chars = sum(len(g) for g, _ in rows)
    right = sum(sum(a == b for a, b in zip(g, o)) for (g, _), o in zip(rows, outputs)
                if len(g) == len(o))
    return clauses, len(rows), right, chars


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    corpora = os.path.join(ROOT, "..", "shared", "corpus")
    ap.add_argument("corpus", nargs="*",
                    default=[os.path.join(corpora, "dev.tsv"), os.path.join(corpora, "dev2.tsv")],
                    help="corpora to measure, one after the other (default: dev and dev2)")
    ap.add_argument("--cli", default=None, help="kavri-cli binary (default: newest under build/)")
    ap.add_argument("--data", default=None, help="data directory (default: the tool's own)")
    ap.add_argument("--top", type=int, default=20, help="error kinds to list")
    ap.add_argument("--show", type=int, default=0, help="also list this many wrong clauses")
    ap.add_argument("--nbest", type=int, default=0,
                    help="also say where the right clause stands among this many candidates")
    ap.add_argument("--rescore", action="store_true",
                    help="also re-rank the --nbest candidates (8 by default) by libime's model")
    args = ap.parse_args()
    if args.rescore and args.nbest < 2:
        args.nbest = 8

    cli = args.cli or find_cli()
    if not cli:
        sys.exit("kavri-cli not found; build it or pass --cli")
    for i, corpus in enumerate(args.corpus):
        if i:
            print()
        measure(args, cli, corpus)


def halves(groups):
    """The rows of the technical half and of the narrative half (the game's campaigns)."""
    tech = [i for name, idx in groups.items() if not name.startswith("wesnoth") for i in idx]
    story = [i for name, idx in groups.items() if name.startswith("wesnoth") for i in idx]
    return [("technical half", sorted(tech)), ("narrative half", sorted(story))]


def measure(args, cli, corpus):
    print("== %s" % os.path.basename(corpus))
    rows = read_corpus(corpus)
    if not rows:
        sys.exit("no clauses in %s" % corpus)
    candidates = convert(cli, args.data, [p for _, p in rows], args.nbest)
    outputs = [c[0] for c in candidates]

    clauses, total, right, chars = score(rows, outputs)
    print("clauses: %d, characters: %d" % (total, chars))
    print("top-1 clause accuracy: %.1f %% (%d/%d)" % (100.0 * clauses / total, clauses, total))
    print("character accuracy:    %.1f %% (%d/%d)" % (100.0 * right / chars, right, chars))

    kinds = read_sources(corpus)
    groups = groups_by_kind(rows, kinds)
    if len(groups) > 1:
        for name, idx in halves(groups) + sorted(groups.items()):
            c, t, r, n = score([rows[i] for i in idx], [outputs[i] for i in idx])
            print("  %-28s top-1 %.1f %%, characters %.1f %%" % (name or "(unknown)",
                                                                100.0 * c / t, 100.0 * r / n))

    if args.nbest > 1:
        full = [full_candidates(c) for c in candidates]
        ranks = collections.Counter()
        for (g, _), cands in zip(rows, full):
            ranks[cands.index(g) + 1 if g in cands else 0] += 1
        print("the right clause among the first %d candidates: %s; absent %d" % (
            args.nbest, ", ".join("%d. %d" % (r, ranks[r]) for r in sorted(ranks) if r > 0),
            ranks[0]))
        print_scores("any of them right (oracle)", rows,
                     [g if g in c else c[0] for (g, _), c in zip(rows, full)], kinds)
        scorer = sentence_scorer() if args.rescore else None
        if scorer:
            texts = [c for cands in full for c in cands]
            for order, label in ((2, "libime's model as a bigram"), (3, "libime's trigram model")):
                print_scores("re-ranked by " + label, rows,
                             rerank(full, model_scores(scorer, order, texts)), kinds)

    counter = collections.Counter()
    for (g, _), o in zip(rows, outputs):
        if g != o:
            counter.update(error_kinds(g, o))
    print("most frequent errors (gold→got):")
    for kind, n in counter.most_common(args.top):
        print("  %4d  %s" % (n, kind))
    shown = 0
    for (g, p), o in zip(rows, outputs):
        if shown >= args.show:
            break
        if g != o:
            print("  %s\t%s\t%s" % (g, o, p))
            shown += 1


if __name__ == "__main__":
    main()
