"""Word, character and character-pair counts from running Chinese text.

The dictionaries give how often each word occurs but not what stands next to it; the
sentence decoder's seam bonus needs exactly that. Running text (documentation, the
translated strings of gettext catalogues, key=value string tables) is cut at every
non-Han character, each run is segmented into words with the dictionary counts, every
character takes the reading its word gives it, and each adjacent pair of characters is
counted, across word boundaries too. The word
counts of the same text add the written, technical vocabulary that the mostly
conversational frequency sources underrate (字符 beside 支付).
"""

import gzip
import html
import math
import os
import re
import struct

kHanRun = re.compile(r"[\u4e00-\u9fff]+")
kTag = re.compile(r"<script.*?</script>|<style.*?</style>|<[^>]*>", re.S)
kMaxWord = 8


def _decode(raw):
    """Old manual pages are in GB 18030 (a superset of GB 2312), newer ones in UTF-8."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("gb18030", "replace")


def readMoTranslations(data):
    """The translated strings of a compiled gettext catalogue (.mo), in table order.
    A damaged catalogue gives what could be read before the damage."""
    if len(data) < 20:
        return []
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    if struct.unpack(order + "I", data[:4])[0] != 0x950412DE:
        return []
    count, _, table = struct.unpack(order + "III", data[8:20])
    out = []
    for i in range(count):
        at = table + 8 * i
        if at + 8 > len(data):
            break
        length, offset = struct.unpack(order + "II", data[at : at + 8])
        if offset + length > len(data):
            break
        # Plural forms are separated by NUL; each is a text of its own.
        out += data[offset : offset + length].decode("utf-8", "replace").split("\0")
    return out


def _readText(path):
    """The text of one file: gzipped manual pages, gettext catalogues, markup pages
    (HTML, Mallard) with their tags removed, anything else as it is (Lua string
    tables, key=value catalogues, whose keys are English and so yield no Han run)."""
    if path.endswith(".gz"):
        with gzip.open(path) as f:
            return _decode(f.read())
    with open(path, "rb") as f:
        raw = f.read()
    if path.endswith(".mo"):
        return "\n".join(readMoTranslations(raw))
    if path.endswith((".html", ".page", ".xml")):
        return html.unescape(kTag.sub(" ", _decode(raw)))
    return _decode(raw)


def readRuns(paths):
    """Han runs of two or more characters from the given files, in the order of the
    sorted paths (so the counts do not depend on the file system)."""
    runs = []
    for path in sorted(paths):
        runs += [r for r in kHanRun.findall(_readText(path)) if len(r) >= 2]
    return runs


def listFiles(root, suffix):
    out = []
    for d, _, files in os.walk(root):
        out += [os.path.join(d, f) for f in files if f.endswith(suffix)]
    return sorted(out)


class Segmenter:
    """Most probable split of a run into known words (unigram model over raw counts)."""

    def __init__(self, wordCounts, charCounts):
        total = float(sum(wordCounts.values()) + sum(charCounts.values()))
        self.cost = {}
        for w, c in wordCounts.items():
            self.cost[w] = -math.log(max(c, 1) / total)
        for ch, c in charCounts.items():
            self.cost[ch] = -math.log(max(c, 1) / total)
        self.unknown = -math.log(0.5 / total)

    def split(self, run):
        n = len(run)
        best = [0.0] + [math.inf] * n
        back = [0] * (n + 1)
        for i in range(n):
            if best[i] == math.inf:
                continue
            for j in range(i + 1, min(n, i + kMaxWord) + 1):
                w = run[i:j]
                c = self.cost.get(w)
                if c is None:
                    if j > i + 1:
                        continue
                    c = self.unknown
                if best[i] + c < best[j]:
                    best[j] = best[i] + c
                    back[j] = i
        words = []
        j = n
        while j > 0:
            words.append(run[back[j] : j])
            j = back[j]
        return words[::-1]


def countPairs(groups, charReading, wordReading):
    """(character, direction, neighbour, syllable) -> weighted count over the segmented
    runs of every (runs, weight) group; a pair is left out when either character has
    no reading."""
    counts = {}
    for segmented, weight in groups:
        for words in segmented:
            run = "".join(words)
            syls = []
            for w in words:
                py = wordReading.get(w) if len(w) > 1 else None
                if py:
                    syls += py.split(" ")
                else:
                    syls += [charReading.get(ch) for ch in w]
            for i in range(len(run) - 1):
                a, b = run[i], run[i + 1]
                if syls[i] is None or syls[i + 1] is None:
                    continue
                k = (b, "L", a, syls[i + 1])
                counts[k] = counts.get(k, 0) + weight
                k = (a, "R", b, syls[i])
                counts[k] = counts.get(k, 0) + weight
    return counts


def countWords(groups):
    """How often each word (characters included) occurs in the segmented runs of every
    (runs, weight) group, each occurrence counted weight times."""
    counts = {}
    for segmented, weight in groups:
        for words in segmented:
            for w in words:
                counts[w] = counts.get(w, 0) + weight
    return counts


def countWordPairs(groups, maxChars):
    """How often two words stand next to each other (together at most maxChars long),
    weighted as in countWords."""
    counts = {}
    for segmented, weight in groups:
        for ws in segmented:
            for a, b in zip(ws, ws[1:]):
                if len(a) + len(b) <= maxChars:
                    counts[(a, b)] = counts.get((a, b), 0) + weight
    return counts
