#!/usr/bin/env python3
"""Builds the ten language data files of data/ from the unpacked inputs.

Run through generate.sh, which fetches the pinned inputs first. Output is
deterministic: every collection is sorted with explicit tie-breaks before writing.

Frequency mapping (dict_sys.txt, column 3)
------------------------------------------
First a raw count per line, on the scale of plain corpus counts:

  words:       raw = essay + jiebaWeight * jieba
               essay = count in rime-essay (a ~200M-token conversational corpus,
               converted to Simplified; counts of Traditional variants that
               convert to the same word are summed), jieba = count in jieba's
               dictionary (a ~60M-token corpus of mostly written text). Words
               known only to libime (no count anywhere) get kUnseenWordFreq.
               Secondary readings of a word (libime's alternatives, e.g. 暖和
               nuan he beside nuan huo) get raw // kAltReadingDivisor.
  characters:  raw of each reading = its per-reading count in rime pinyin_simp
               (the same essay corpus split by reading, e.g. 的 de 4.8M / di 1589);
               a reading of a character of the general standard set gets at least
               kCharFloor (the first reading) or kCharFloor // 5 (the others).
               Characters outside the standard set get at most kRareCharFreq,
               unscaled, so they never crowd out standard characters. Interjection
               readings (嗯 n, ng) get at most kInterjectionFreq.

Characters: freq = scaleFreq(raw, charAlpha, 0) = raw^1.4 (的 4.8M -> 2.3e9, below
the 32-bit limit). The decoder scores a single character 0.32 * L - 3.6 with
L = log10(freq + 1), so its score is about 0.45 * log10(raw) - 3.6, always negative.

Words: the decoder scores a word of n >= 2 syllables L + 1.5 * (n - 1) * g with
g = (L - 1.7) / 3.3 clamped to [0, 1.1], always >= 0. Every multi-syllable word on a
path therefore adds to the path, and the stored frequency decides how much. The
generator picks the frequency whose decoder score is

  score = wordBase + wordPerSyllable * (n - 1) + wordSlope * log10(raw + 1)

(wordFreq inverts the decoder's formula; a target <= 0 gives freq 1, and no word
goes above kMaxWordFreq, which keeps the syllable totals that the segmentation's
per-syllable costs are taken from in bounds). Words of more than
kMaxScoredSyllables characters keep raw^2.5 / 10^7 instead (see the constant).

Why this form: with a plain power of the raw count every word carries a large constant, so a path
of two two-syllable words (even rare ones: 德尔 + 禁止) beat a character plus a
three-syllable word (的 + 二进制), and a four-syllable idiom lost to two short
words. The negative base (-10) takes that constant away, so a rare word
(raw < ~10,000) scores near 0 and cannot win on its mere presence; the per-syllable
term (3) pays each longer word for the seams it avoids; the slope (2.5) keeps the
spread between common and rare words. These constants were chosen by measuring
whole-clause conversion on a development set; change them with the command-line
options. Running text (module text) adds its word and character counts to the raw
counts (kTextWordWeight) and its character pairs to char_pinyin_pair.txt. It comes in
two groups: documentation (LibreOffice's help pages and interface catalogues, a few
million characters) and narrative and everyday text (translated game catalogues, about a
twentieth of that), whose counts weigh kStoryWeight times as much so that dialogue
(它们, 她的, 我们的) is not drowned by technical prose.

libime's language model contributes its next-word list (each word's likeliest
successors with a score, read as scale * 10^score on the raw-count scale): the
character pair across the seam of each word pair goes into char_pinyin_pair.txt, and
pairs of up to kMaxPhraseChars characters with a count of kPredictPhraseMin or more
become phrase entries (的时候, 回到了), as the frequent pairs of the running text do.
The word pairs and triples that word_pairs.txt once listed (weighed by libime's trigram
model through the lm_score tool, see kWordPairScale) are built only with --word-pairs:
the whole model, converted into lm.bin (generate.sh, lm_convert.cpp), scores every seam
now; word_pairs.txt keeps the readings' probabilities and the clause-boundary lifts.

A short word whose letters also spell fewer syllables (预案 yu an ~ yuan) is dropped
unless it is common (dropMergeableWords): the decoder favours the longer reading. The
lookup list orders candidates of one key by freq, which this mapping keeps
monotonic within each word length; across lengths it ranks three- and
four-syllable completions (可以使用 after keyi) above rarer two-syllable words.
"""

import argparse
import math
import os
import subprocess
import sys

import params
import radicals
import sources
import symbols
import text

# The tuning values: params.py says what each does and what it was fitted on.
kJiebaWeight = params.DEFAULTS["jiebaWeight"]
kWordBase = params.DEFAULTS["wordBase"]
kWordPerSyllable = params.DEFAULTS["wordPerSyllable"]
kWordSlope = params.DEFAULTS["wordSlope"]
kMaxWordFreq = params.DEFAULTS["maxWordFreq"]
kMaxScoredSyllables = params.DEFAULTS["maxScoredSyllables"]
kLongWordAlpha = params.DEFAULTS["longWordAlpha"]
kLongWordOffset = params.DEFAULTS["longWordOffset"]
kCharAlpha = params.DEFAULTS["charAlpha"]
kCharOffset = params.DEFAULTS["charOffset"]
kUnseenWordFreq = params.DEFAULTS["unseenWordFreq"]
kCharFloor = params.DEFAULTS["charFloor"]
kCharModelWeight = params.DEFAULTS["charModelWeight"]
kRareCharFreq = params.DEFAULTS["rareCharFreq"]
kAltReadingDivisor = params.DEFAULTS["altReadingDivisor"]
kInterjectionFreq = params.DEFAULTS["interjectionFreq"]
kMaxWordChars = params.DEFAULTS["maxWordChars"]
kMaxDictLines = params.DEFAULTS["maxDictLines"]
kMinPairCount = params.DEFAULTS["minPairCount"]
kTextPairWeight = params.DEFAULTS["textPairWeight"]
kTextWordWeight = params.DEFAULTS["textWordWeight"]
kStoryWeight = params.DEFAULTS["storyWeight"]
kMergeMinRaw = params.DEFAULTS["mergeMinRaw"]
kPredictScale = params.DEFAULTS["predictScale"]
kPredictPairWeight = params.DEFAULTS["predictPairWeight"]
kPredictPhraseMin = params.DEFAULTS["predictPhraseMin"]
kWordPairScale = params.DEFAULTS["wordPairScale"]
kWordPairOffset = params.DEFAULTS["wordPairOffset"]
kMinTextPairCount = params.DEFAULTS["minTextPairCount"]
kDenseWords = params.DEFAULTS["denseWords"]
kDenseMinLift = params.DEFAULTS["denseMinLift"]
kWideFirsts = params.DEFAULTS["wideFirsts"]
kWideSeconds = params.DEFAULTS["wideSeconds"]
kWideMinLift = params.DEFAULTS["wideMinLift"]
kMinShortWordCount = params.DEFAULTS["minShortWordCount"]
kMinTextTripleCount = params.DEFAULTS["minTextTripleCount"]
kTripleExpandPairs = params.DEFAULTS["tripleExpandPairs"]
kTripleMinGain = params.DEFAULTS["tripleMinGain"]
kTextUnigramWeight = params.DEFAULTS["textUnigramWeight"]
kTextUnigramMode = params.DEFAULTS["textUnigramMode"]
kTextUnigramStoryWeight = params.DEFAULTS["textUnigramStoryWeight"]
kClausePseudoCount = params.DEFAULTS["clausePseudoCount"]
kFramePseudoCount = params.DEFAULTS["framePseudoCount"]
kMinFrameCount = params.DEFAULTS["minFrameCount"]
kKeepModelWords = params.DEFAULTS["keepModelWords"]
kMinPhraseCount = params.DEFAULTS["minPhraseCount"]
kMaxPhraseChars = params.DEFAULTS["maxPhraseChars"]
kNameMinCount = params.DEFAULTS["nameMinCount"]
# Interjection readings (嗯 n, ng; 呣 m) would let the decoder split jin into ji n or
# xiang into xia ng; nobody types them for these characters, so they stay rare.
kInterjections = frozenset(("m", "n", "ng", "hm", "hng"))

# Fixed readings of proper names that general converters get wrong.
kProperOverrides = [
    ("六安", "lu an"),
    ("番禺", "pan yu"),
    ("洪洞", "hong tong"),
    ("丽水", "li shui"),
    ("蚌埠", "beng bu"),
    ("亳州", "bo zhou"),
    ("东阿", "dong e"),
    ("铅山", "yan shan"),
    ("台州", "tai zhou"),
    ("天台", "tian tai"),
    ("厦门", "xia men"),
    ("大埔", "da bu"),
    ("黄埔", "huang pu"),
    ("乐亭", "lao ting"),
    ("乐清", "yue qing"),
    ("涡阳", "guo yang"),
    ("单县", "shan xian"),
    ("莘县", "shen xian"),
    ("歙县", "she xian"),
    ("蔚县", "yu xian"),
    ("郫县", "pi xian"),
    ("郫都", "pi du"),
    ("犍为", "qian wei"),
    ("句容", "ju rong"),
    ("尉犁", "yu li"),
    ("筠连", "jun lian"),
    ("长治", "chang zhi"),
    ("重庆", "chong qing"),
    ("长沙", "chang sha"),
    ("银行", "yin hang"),
    ("万俟", "mo qi"),
    ("尉迟", "yu chi"),
    ("单于", "chan yu"),
    ("澹台", "tan tai"),
    ("长孙", "zhang sun"),
    ("解放军", "jie fang jun"),
]


def scaleFreq(raw, alpha, offset):
    """Maps a raw count to the stored frequency (see the module comment)."""
    level = math.log10(raw + 1)
    t = alpha * level - offset
    if t >= 1:
        return min(int(round(10**t)), 4000000000)
    return int(round(10 * level * alpha / (offset + 1)))


def wordScore(level, syllables):
    """The sentence decoder's score of a multi-syllable word whose log10(freq + 1) is level."""
    g = min(1.1, max(0.0, (level - 1.7) / 3.3))
    return level + 1.5 * (syllables - 1) * g


def wordFreq(raw, syllables, base, perSyllable, slope):
    """Maps a word's raw count to the stored frequency whose decoder score is
    base + perSyllable * (syllables - 1) + slope * log10(raw + 1) (see the module comment).
    wordScore is increasing in the level, so the level is found by bisection."""
    target = base + perSyllable * (syllables - 1) + slope * math.log10(raw + 1)
    if target <= 0:
        return 1
    lo, hi = 0.0, math.log10(kMaxWordFreq + 1)
    if wordScore(hi, syllables) <= target:
        return kMaxWordFreq
    for _ in range(50):
        mid = (lo + hi) / 2
        if wordScore(mid, syllables) < target:
            lo = mid
        else:
            hi = mid
    return max(1, int(round(10**lo - 1)))


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def foldSyllable(s):
    """The stored-key form of one syllable: zh/ch/sh -> z/c/s, then ang/eng/ing -> an/en/in."""
    if len(s) < 2:
        return s
    for full, flat in (("zh", "z"), ("ch", "c"), ("sh", "s")):
        if s.startswith(full):
            s = flat + s[2:]
            break
    if len(s) > 2:
        for full, flat in (("ang", "an"), ("eng", "en"), ("ing", "in")):
            if s.endswith(full):
                s = s[:-3] + flat
                break
    return s


def keyOf(pinyin):
    return "".join(foldSyllable(p) for p in pinyin.split(" ") if p)


def utf8(s):
    return s.encode("utf-8")


def runHelper(helper, mode, items):
    """Asks helper.js about items; returns {item: answer} (answers may be empty)."""
    if not items:
        return {}
    text = "".join(item + "\n" for item in items)
    res = subprocess.run(["node", helper, mode], input=text.encode("utf-8"), capture_output=True, check=True)
    out = {}
    for line in res.stdout.decode("utf-8").split("\n"):
        if "\t" in line:
            item, answer = line.split("\t", 1)
            out[item] = answer
    return out


class Inputs:
    """Everything read from the unpacked packages."""

    def __init__(self, tree, work, helperDir):
        share = os.path.join(tree, "usr", "share")
        log("reading sources")
        self.essay = sources.readTsvCounts(os.path.join(work, "essay_s.txt"))
        self.jieba = sources.readJieba(os.path.join(tree, "usr/lib/python3/dist-packages/jieba/dict.txt"))
        self.ppro = sources.readPinyinPro(os.path.join(helperDir, "node_modules/@pinyin-pro/data/json/complete.json"))
        self.libime = sources.readLibime(os.path.join(work, "libime_sc.txt"))
        self.predict = sources.readLibimePredict(os.path.join(work, "libime_predict.txt"))
        self.rime = sources.readRimePinyin(os.path.join(share, "rime-data/pinyin_simp.dict.yaml"))
        self.rimeStroke = sources.readRimeStroke(os.path.join(share, "rime-data/stroke.dict.yaml"))
        self.tghz, self.mandarin, self.radical = sources.readUnihan(os.path.join(share, "unicode"))
        self.cjkRadicals = sources.readCjkRadicals(os.path.join(share, "unicode/CJKRadicals.txt"))
        friso = os.path.join(share, "friso/dict/UTF-8")
        self.surnames = sources.readFrisoList(os.path.join(friso, "lex-lname.lex"))
        self.places = []
        for name in ("lex-cn-place.lex", "lex-admin.lex", "lex-org.lex", "lex-company.lex"):
            self.places += sources.readFrisoList(os.path.join(friso, name))
        self.cldr = sources.readCldrNames(os.path.join(share, "unicode/cldr/common/annotations/zh.xml"))
        docs = text.listFiles(os.path.join(share, "libreoffice/help/zh-CN"), ".html")
        docs += text.listFiles(os.path.join(tree, "usr/lib/libreoffice/program/resource/zh_CN"), ".mo")
        self.textRuns = text.readRuns(docs)
        stories = text.listFiles(os.path.join(share, "locale/zh_CN"), ".mo")
        stories += text.listFiles(os.path.join(share, "games/widelands/data/locale/zh_CN"), ".mo")
        stories += text.listFiles(os.path.join(share, "games/minetest"), ".zh_CN.tr")
        self.storyRuns = text.readRuns(stories)


class Characters:
    """Readings and per-reading frequencies of single characters."""

    def __init__(self, inp):
        self.common = set(inp.tghz)
        self.readings = {}  # char -> [reading], most frequent first
        self.freqs = {}  # (char, reading) -> freq
        candidates = set(inp.tghz)
        for text in inp.rime:
            if len(text) == 1 and sources.isHan(text):
                candidates.add(text)
        for text in inp.libime:
            if len(text) == 1 and sources.isHan(text):
                candidates.add(text)
        for ch in sorted(candidates):
            self._add(ch, inp)

    def _add(self, ch, inp):
        counts = {}
        for syls, weight in inp.rime.get(ch, {}).items():
            if len(syls) == 1 and syls[0] in sources.kSyllableSet:
                counts[syls[0]] = counts.get(syls[0], 0) + weight
        common = ch in self.common
        if common:
            # The general standard's readings are authoritative; a corpus reading it
            # lacks is kept only when it is really used.
            total = sum(counts.values())
            order = [r for r in inp.tghz[ch] if r in sources.kSyllableSet]
            order += sorted(r for r, c in counts.items() if r not in order and c >= max(100, total // 100))
        else:
            order = sorted(counts)
            for syls, _ in inp.libime.get(ch, []):
                if len(syls) == 1 and syls[0] in sources.kSyllableSet and syls[0] not in order:
                    order.append(syls[0])
            for r in inp.mandarin.get(ch, []):
                if r in sources.kSyllableSet and r not in order:
                    order.append(r)
        if not order:
            return
        rank = {r: i for i, r in enumerate(order)}
        order.sort(key=lambda r: (-counts.get(r, 0), rank[r]))
        self.readings[ch] = order
        for i, r in enumerate(order):
            c = counts.get(r, 0)
            if common:
                f = max(c, kCharFloor if i == 0 else kCharFloor // 5)
            else:
                f = min(c, kRareCharFreq)
            if r in kInterjections:
                f = min(f, kInterjectionFreq)
            self.freqs[(ch, r)] = f

    def isPolyphonic(self, ch):
        return len(self.readings.get(ch, ())) > 1


class Words:
    """Multi-character words with their readings and frequencies."""

    def __init__(self, inp, chars, helper, jiebaWeight):
        self.jiebaWeight = jiebaWeight
        self.entries = {}  # (word, pinyin) -> freq
        self.primary = {}  # word -> pinyin
        allowed = chars.common
        words = set()
        for src in (inp.essay, inp.jieba, inp.libime):
            for w in src:
                if 2 <= len(w) <= kMaxWordChars and all(c in allowed for c in w):
                    words.add(w)
        need = []
        readings = {}
        for w in sorted(words):
            r = self._reading(w, inp)
            if r is None:
                need.append(w)
            else:
                readings[w] = r
        log(f"converting {len(need)} words with pinyin-pro")
        for w, py in runHelper(helper, "pinyin", need).items():
            syls = tuple(py.split())
            if len(syls) == len(w) and sources.validReading(syls):
                readings[w] = syls
        for w in sorted(readings):
            essay = inp.essay.get(w, 0)
            jieba = inp.jieba.get(w, (0, ""))[0]
            if essay == 0 and w not in inp.libime and jieba < kNameMinCount + 2:
                continue  # only in jieba, and rarely: mostly segmentation junk
            freq = int(essay + self.jiebaWeight * jieba)
            if freq == 0:
                freq = kUnseenWordFreq
            py = " ".join(readings[w])
            self.primary[w] = py
            self.entries[(w, py)] = freq
            for syls, _ in inp.libime.get(w, []):
                alt = " ".join(syls)
                if alt != py and len(syls) == len(w) and sources.validReading(syls):
                    self.entries.setdefault((w, alt), max(1, freq // kAltReadingDivisor))

    @staticmethod
    def _reading(w, inp):
        hit = inp.ppro.get(w)
        if hit and len(hit[0]) == len(w) and sources.validReading(hit[0]):
            return hit[0]
        for syls, _ in inp.libime.get(w, []):
            if len(syls) == len(w) and sources.validReading(syls):
                return syls
        return None


def writeLines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write(utf8(line) + b"\n")


def buildDict(chars, words, scale):
    """All lines of dict_sys.txt in the loader's order: key ascending, then freq
    descending, then word and pinyin (bytes) so equal lines have a fixed order.
    The most frequent words fill what kMaxDictLines leaves after the characters."""
    items = []
    for (ch, r), raw in chars.freqs.items():
        f = scaleFreq(raw, scale.charAlpha, scale.charOffset) if ch in chars.common else raw
        items.append((ch, r, f))
    wordItems = sorted(((w, py, raw) for (w, py), raw in words.entries.items()), key=lambda t: (-t[2], utf8(t[0]), t[1]))
    room = scale.maxDictLines - len(items)
    for w, py, raw in wordItems[:room]:
        if len(w) > kMaxScoredSyllables:
            f = min(scaleFreq(raw, kLongWordAlpha, kLongWordOffset), kMaxWordFreq)
        else:
            f = wordFreq(raw, len(w), scale.wordBase, scale.wordPerSyllable, scale.wordSlope)
        items.append((w, py, f))
    kept = {(w, py) for w, py, _ in items}
    items.sort(key=lambda t: (keyOf(t[1]), -t[2], utf8(t[0]), t[1]))
    return items, kept


def buildPos(inp, chars):
    """Reading counts by position (0 first, 1 middle, 2 last) in person and
    organisation names, weighted by how often each name occurs. Person names are
    jieba's three-character nr words that start with a surname (its two-character
    nr words are too often ordinary words); readings are pinyin-pro's, which reads
    a surname as a surname."""
    surnames = set(inp.surnames)
    counts = {}
    for w, (count, tag) in sorted(inp.jieba.items()):
        if tag == "nr":
            if len(w) != 3 or w[0] not in surnames:
                continue
        elif tag != "nt" or not 2 <= len(w) <= 12:
            continue
        hit = inp.ppro.get(w)
        if not hit or len(hit[0]) != len(w) or not sources.validReading(hit[0]):
            continue
        for i, (ch, syl) in enumerate(zip(w, hit[0])):
            if not chars.isPolyphonic(ch) or syl not in chars.readings[ch]:
                continue
            pos = "0" if i == 0 else ("2" if i == len(w) - 1 else "1")
            counts[(ch, pos, syl)] = counts.get((ch, pos, syl), 0) + count
    rows = [(k, v) for k, v in counts.items() if v >= kNameMinCount]
    return sorted(rows, key=lambda kv: (utf8(kv[0][0]), kv[0][1], kv[0][2]))


def segmentText(inp, chars, words):
    """The running text split into words with the dictionary's own counts."""
    wordCounts = {w: f for (w, py), f in words.entries.items() if py == words.primary.get(w)}
    charCounts = {}
    for (ch, _), f in chars.freqs.items():
        charCounts[ch] = charCounts.get(ch, 0) + f
    seg = text.Segmenter(wordCounts, charCounts)
    return [seg.split(run) for run in inp.textRuns], [seg.split(run) for run in inp.storyRuns]


def addTextCounts(groups, chars, words, weight):
    """Adds weight times the running-text count of each known word (its main reading)
    and character (its most frequent reading; interjection readings excepted)."""
    for w, c in sorted(text.countWords(groups).items()):
        if len(w) == 1:
            rs = chars.readings.get(w)
            if rs and (w, rs[0]) in chars.freqs and rs[0] not in kInterjections:
                chars.freqs[(w, rs[0])] += int(weight * c)
        else:
            py = words.primary.get(w)
            if py and (w, py) in words.entries:
                words.entries[(w, py)] += int(weight * c)


def addTextPhrases(groups, chars, words, weight, minCount=kMinPhraseCount):
    """Two adjacent words of the running text that often stand together (的文件, 可以使用)
    become one entry of up to kMaxPhraseChars characters, read as their parts are read,
    with weight times their (weighted) count: the decoder rewards long entries, so these
    carry the context that single seams cannot. A phrase must occur kMinPhraseCount
    times, whatever the weight of its text."""
    counts = text.countWordPairs(groups, kMaxPhraseChars)
    seen = text.countWordPairs([(runs, 1) for runs, _ in groups], kMaxPhraseChars)
    phrases = {}
    for (a, b), c in sorted(counts.items()):
        if seen[(a, b)] < minCount or a + b in words.primary:
            continue
        ra = words.primary.get(a) if len(a) > 1 else (chars.readings.get(a) or [None])[0]
        rb = words.primary.get(b) if len(b) > 1 else (chars.readings.get(b) or [None])[0]
        if ra and rb:
            py, total = phrases.get(a + b, (ra + " " + rb, 0))
            phrases[a + b] = (py, total + c)
    for p, (py, c) in sorted(phrases.items()):
        words.entries[(p, py)] = int(weight * c)
        words.primary[p] = py
    return len(phrases)


def fewestSyllables(letters):
    """The fewest syllables (interjections excepted) that spell letters, or None."""
    best = [0] + [None] * len(letters)
    for i in range(len(letters)):
        if best[i] is None:
            continue
        for j in range(i + 1, min(len(letters), i + 6) + 1):
            s = letters[i:j]
            if s in sources.kSyllableSet and s not in kInterjections:
                if best[j] is None or best[i] + 1 < best[j]:
                    best[j] = best[i] + 1
    return best[-1]


def dropMergeableWords(words, minRaw):
    """Words of up to kMaxScoredSyllables syllables whose letters, run together, also
    spell fewer syllables (预案 yu an ~ yuan, 提案 ti an ~ tian) leave the dictionary
    unless their raw count reaches minRaw (西安 stays). Written pinyin puts an apostrophe
    before such a syllable (yu'an), so typed without one the letters mean the shorter
    reading; yet the decoder scores every multi-syllable word above any single character
    and decodes the second-best segmentation too, so such a word wins over the common
    character that the letters spell (远的 typed yuande became 预案的)."""
    out = {}
    for (w, py), v in words.entries.items():
        syls = py.split(" ")
        if 2 <= len(syls) <= kMaxScoredSyllables and v < minRaw:
            n = fewestSyllables("".join(syls))
            if n is not None and n < len(syls):
                continue
        out[(w, py)] = v
    words.entries = out


def readingOf(w, chars, words):
    """The main reading of a word or character as a syllable list, or None."""
    if len(w) > 1:
        py = words.primary.get(w)
        return py.split(" ") if py else None
    rs = chars.readings.get(w)
    return [rs[0]] if rs else None


def predictCounts(inp, chars, words, scale):
    """The language model's word pairs as counts on the scale of the raw counts
    (scale * 10^score): {(w1, w2): count} for pairs whose words both have a reading."""
    out = {}
    for w1, w2, score in inp.predict:
        if readingOf(w1, chars, words) and readingOf(w2, chars, words):
            out[(w1, w2)] = out.get((w1, w2), 0) + scale * 10**score
    return out


def predictPairs(counts, chars, words):
    """Character pairs across the seam of each word pair (last character of the first
    word, first of the second) with the pair's count: what the decoder's seams see."""
    out = {}
    for (w1, w2), c in sorted(counts.items()):
        r1, r2 = readingOf(w1, chars, words), readingOf(w2, chars, words)
        a, b = w1[-1], w2[0]
        for k in ((b, "L", a, r2[0]), (a, "R", b, r1[-1])):
            out[k] = out.get(k, 0) + c
    return out


def addPredictPhrases(counts, chars, words, minRaw):
    """Word pairs of up to kMaxPhraseChars characters that the language model finds
    likely (的时候, 回到了) become entries read as their parts are read."""
    added = 0
    for (w1, w2), c in sorted(counts.items()):
        p = w1 + w2
        if len(p) > kMaxPhraseChars or c < minRaw or p in words.primary:
            continue
        py = " ".join(readingOf(w1, chars, words) + readingOf(w2, chars, words))
        words.entries[(p, py)] = int(c)
        words.primary[p] = py
        added += 1
    return added


def modelScores(tree, work, keys):
    """{key: score} from libime's trigram model through the lm_score tool that generate.sh
    builds against libime's core library, for keys of one word (log10 of its probability)
    or two (log10 of how much likelier the second is right after the first than on its
    own). Keys with a word the model does not know are left out."""
    libs = os.path.join(tree, "usr/lib/x86_64-linux-gnu")
    env = dict(os.environ, LD_LIBRARY_PATH=libs)
    data = "".join("\t".join(k) + "\n" for k in keys).encode("utf-8")
    res = subprocess.run([os.path.join(work, "lm_score"), os.path.join(libs, "libime/zh_CN.lm")],
                         input=data, stdout=subprocess.PIPE, env=env, check=True)
    out = {}
    for line in res.stdout.decode("utf-8").splitlines():
        *k, v = line.split("\t")
        out[tuple(k)] = float(v)
    return out


def applyCharModel(chars, tree, work, weight):
    """Moves the counts of the standard characters towards how often each stands as a word
    of its own in libime's model (weight 1: all the way, keeping the split between readings):
    the essay's per-reading counts rank characters by their use inside words too, so a
    character that is mostly part of words (十 in 十分, 十二) sank below ones used alone.
    The model's probabilities are scaled to the same total count."""
    common = sorted(ch for ch in chars.readings if ch in chars.common)
    logp = modelScores(tree, work, [(ch,) for ch in common])
    totals = {ch: sum(chars.freqs[(ch, r)] for r in chars.readings[ch]) for ch in common}
    known = [ch for ch in common if (ch,) in logp]
    scale = sum(totals[ch] for ch in known) / sum(10 ** logp[(ch,)] for ch in known)
    for ch in known:
        target = scale * 10 ** logp[(ch,)]
        total = max(totals[ch], 1)
        new = math.exp((1 - weight) * math.log(total) + weight * math.log(max(target, 1)))
        rs = chars.readings[ch]
        for i, r in enumerate(rs):
            f = chars.freqs[(ch, r)]
            v = int(new * f / total)
            if r in kInterjections:
                v = min(v, kInterjectionFreq)
            chars.freqs[(ch, r)] = max(v, kCharFloor if i == 0 else kCharFloor // 5)
    return len(known)


def streamModelScores(keys, tree, work, keep=lambda v: True):
    """{key: score} as modelScores gives it, for keys that keep accepts, streamed through a
    file and lm_score (millions of keys; only the few kept are held)."""
    libs = os.path.join(tree, "usr/lib/x86_64-linux-gnu")
    env = dict(os.environ, LD_LIBRARY_PATH=libs)
    path = os.path.join(work, "scores.tmp")
    with open(path, "wb") as f:
        for k in keys:
            f.write(utf8("\t".join(k) + "\n"))
    out = {}
    with open(path, "rb") as inp:
        proc = subprocess.Popen([os.path.join(work, "lm_score"), os.path.join(libs, "libime/zh_CN.lm")],
                                stdin=inp, stdout=subprocess.PIPE, env=env)
        for line in proc.stdout:
            *k, v = line.decode("utf-8").rstrip("\n").split("\t")
            if keep(float(v)):
                out[tuple(k)] = float(v)
        if proc.wait() != 0:
            raise RuntimeError("lm_score failed")
    os.remove(path)
    return out


def densePairLifts(firsts, seconds, tree, work, minLift):
    """{(w1, w2): lift} for the pairs of a word of firsts followed by one of seconds whose lift
    is above minLift."""
    return streamModelScores(((a, b) for a in firsts for b in seconds), tree, work, lambda v: v > minLift)


def buildWordPairs(inp, kept, groups, tree, work, scale, offset, minTextCount, wordLogp, denseWords, denseMinLift,
                   wideFirsts, wideSeconds, wideMinLift):
    """word<TAB>word<TAB>tenths rows of word_pairs.txt (see kWordPairScale), sorted by their
    bytes: the pairs of libime's next-word list and the pairs of words that stand together
    in the running text at least minTextCount times, weighed by libime's trigram model, the
    pairs of the denseWords likeliest words above denseMinLift (kDenseWords), and those of the
    wideFirsts likeliest before the words ranked up to wideSeconds above wideMinLift (kWideFirsts)."""
    known = {w for w, _ in kept}
    candidates = {(w1, w2) for w1, w2, _ in inp.predict if w1 in known and w2 in known}
    seen = text.countWordPairs([(runs, 1) for runs, _ in groups], 2 * kMaxWordChars)
    candidates.update(k for k, c in seen.items() if c >= minTextCount and k[0] in known and k[1] in known)
    lifts = modelScores(tree, work, sorted(candidates))
    ranked = [w for w, _ in sorted(wordLogp.items(), key=lambda kv: (-kv[1], utf8(kv[0])))]
    common = ranked[:denseWords]
    for pair, lift in densePairLifts(common, common, tree, work, denseMinLift).items():
        lifts.setdefault(pair, lift)
    for pair, lift in densePairLifts(ranked[:wideFirsts], ranked[denseWords:wideSeconds], tree, work,
                                     wideMinLift).items():
        lifts.setdefault(pair, lift)
    rows = {}
    for pair, lift in lifts.items():
        tenths = min(255, int(round(10 * scale * (lift + offset))))
        if tenths > 0:
            rows[pair] = tenths
    return sorted(rows.items(), key=lambda kv: (utf8(kv[0][0]), utf8(kv[0][1])))


def countTriples(groups, known, minCount):
    """Three words standing together in the running text at least minCount times (counted
    without the groups' weights), all of them known."""
    counts = {}
    for segmented, _ in groups:
        for ws in segmented:
            for t in zip(ws, ws[1:], ws[2:]):
                counts[t] = counts.get(t, 0) + 1
    return {t for t, c in counts.items() if c >= minCount and all(w in known for w in t)}


def buildWordTriples(inp, kept, groups, wordPairs, tree, work, scale, offset, minTextCount, expandPairs, minGain):
    """word<TAB>word<TAB>word<TAB>tenths rows of word_pairs.txt: what the third word gains after
    the first two beyond what its pair with the second already gives it in the decoder. The
    trigram's lift is mapped as a pair's is (scale * (lift + offset)), and the pair's listed
    weight taken off; rows gaining at least minGain are kept (a seam only ever gains, as at the
    pairs). Candidates: triples of the running text seen minTextCount times, and each of the
    expandPairs heaviest listed pairs followed by a successor of its second word in libime's
    next-word list."""
    known = {w for w, _ in kept}
    candidates = countTriples(groups, known, minTextCount)
    successors = {}
    for w1, w2, _ in inp.predict:
        if w1 in known and w2 in known:
            successors.setdefault(w1, []).append(w2)
    heaviest = sorted(wordPairs, key=lambda kv: (-kv[1], utf8(kv[0][0]), utf8(kv[0][1])))[:expandPairs]
    for (a, b), _ in heaviest:
        for c in successors.get(b, ()):
            candidates.add((a, b, c))
    weight = {pair: t / 10 for pair, t in wordPairs}
    rows = []
    # lift: log10 of how much likelier the third word is right after the first two than alone
    for (a, b, c), lift in streamModelScores(sorted(candidates), tree, work).items():
        gain = scale * (lift + offset) - weight.get((b, c), 0.0)
        if gain >= minGain:
            rows.append(((a, b, c), min(255, int(round(10 * gain)))))
    rows.sort(key=lambda kv: tuple(utf8(w) for w in kv[0]))
    return rows


def buildWordScores(chars, words, kept, tree, work, groups=(), textWeight=0.0, textMinChars=1, textMode="max"):
    """word<TAB>pinyin<TAB>twentieths rows of word_pairs.txt: for each reading of
    dict_sys.txt whose word libime's trigram model knows, the negated log10 of the word's
    probability on its own times its reading's share of the word's raw counts (的 de takes
    nearly all of 的, di little), in twentieths (1 to 255). With them the decoder scores a
    path as the model's sentence probability; words the model does not know are left to the
    decoder's estimate from their frequency. With textWeight above 0 and words of at least
    textMinChars characters, a word's probability is the larger of the model's and textWeight
    times its share of the running text (the groups' weights counted; textMode "max"), or
    textWeight times that share plus the rest of the model's ("mix")."""
    raw = {}
    for (w, py) in kept:
        raw[(w, py)] = chars.freqs.get((w, py), 0) if len(w) == 1 else words.entries.get((w, py), 0)
    totals = {}
    for (w, _), r in raw.items():
        totals[w] = totals.get(w, 0) + r + 1
    uniq = sorted({w for w, _ in kept})
    logp = modelScores(tree, work, [(w,) for w in uniq])
    writeLines(os.path.join(work, "word_scores.txt"), (f"{w}\t{v:.4f}" for (w,), v in sorted(logp.items())))
    textCounts = text.countWords(groups) if textWeight > 0 else {}
    textTotal = sum(textCounts.values()) or 1
    rows = []
    for (w, py), r in raw.items():
        if (w,) not in logp:
            continue
        own = 10 ** logp[(w,)]
        if textWeight > 0 and len(w) >= textMinChars:
            seen = textWeight * textCounts.get(w, 0) / textTotal
            own = max(own, seen) if textMode == "max" else (1 - textWeight) * own + seen
        lp = math.log10(own) + math.log10((r + 1) / totals[w])
        rows.append((w, py, max(1, min(255, int(round(-20 * lp))))))
    rows.sort(key=lambda t: (utf8(t[0]), t[1]))
    return rows, {w: v for (w,), v in logp.items()}


def dropRareWords(words, known=frozenset()):
    """Two- and three-character words rarer than kMinShortWordCount leave the dictionary, except
    those in known (the words libime's model knows, which the decoder scores by the model's
    probability rather than by their count)."""
    words.entries = {k: v for k, v in words.entries.items()
                     if len(k[0]) > 3 or v >= kMinShortWordCount or k[0] in known}


def modelVocabulary(words, tree, work):
    """The two- and three-character words of the list that libime's model knows."""
    keys = sorted({(w,) for (w, _) in words.entries if 2 <= len(w) <= 3})
    return {k[0] for k in modelScores(tree, work, keys)}


def buildClauseBounds(groups, chars, pseudo=kClausePseudoCount):
    """<s><TAB>char<TAB>tenths and char<TAB></s><TAB>tenths rows of word_pairs.txt: log10 of how
    much more often a run of the running text begins (ends) with the character than its share
    of the text's characters would give, shrunk towards 1 by pseudo runs on either side. The
    groups' weights are left out: the story text is small, and its weight would make its
    clauses' few first characters look typical."""
    starts, ends, counts = {}, {}, {}
    runs = 0
    total = 0
    for segmented, _ in groups:
        for words in segmented:
            run = "".join(words)
            runs += 1
            total += len(run)
            starts[run[0]] = starts.get(run[0], 0) + 1
            ends[run[-1]] = ends.get(run[-1], 0) + 1
            for ch in run:
                counts[ch] = counts.get(ch, 0) + 1
    rows = []
    for ch, c in sorted(counts.items(), key=lambda kv: utf8(kv[0])):
        if ch not in chars.readings:
            continue
        expected = runs * c / total
        for seen, row in ((starts, ("<s>", ch)), (ends, (ch, "</s>"))):
            tenths = max(-127, min(127, int(round(10 * math.log10((seen.get(ch, 0) + pseudo) / (expected + pseudo))))))
            if tenths != 0:
                rows.append((row, tenths))
    return rows


def buildClauseFrames(groups, chars, pseudo=kFramePseudoCount, minCount=kMinFrameCount):
    """<s>first<TAB>last</s><TAB>tenths rows of word_pairs.txt: for a run of two or more words
    that begins with the character first and ends with last, log10 of how much more often
    such runs end with last than runs do at all (当 ... 时, 如果 ... 的话), shrunk by pseudo runs
    that end as runs do. Within a single word the word itself says this, so one-word runs are
    not counted. Pairs seen fewer than minCount times are left out; the groups' weights too,
    as for the boundary lifts."""
    frames, firsts, ends = {}, {}, {}
    runs = 0
    for segmented, _ in groups:
        for words in segmented:
            if len(words) < 2:
                continue
            runs += 1
            f, l = words[0][0], words[-1][-1]
            frames[(f, l)] = frames.get((f, l), 0) + 1
            firsts[f] = firsts.get(f, 0) + 1
            ends[l] = ends.get(l, 0) + 1
    rows = []
    for (f, l), c in sorted(frames.items(), key=lambda kv: (utf8(kv[0][0]), utf8(kv[0][1]))):
        if c < minCount or f not in chars.readings or l not in chars.readings:
            continue
        share = ends[l] / runs
        lift = math.log10((c + pseudo * share) / ((firsts[f] + pseudo) * share))
        tenths = max(-127, min(127, int(round(10 * lift))))
        if tenths != 0:
            rows.append((("<s>" + f, l + "</s>"), tenths))
    return rows


def buildPairs(words, kept, textCounts, textWeight, minCount, wordWeight=1.0):
    """How often a character takes a reading next to a given neighbour, summed over
    the raw counts of the dictionary words that hold the pair. Monophonic characters
    are included too: the sentence decoder rewards every seam whose pair is listed,
    and leaving them out would favour words that start with a polyphonic character.
    The running-text counts (weighted by textWeight) add the pairs that stand across
    a word boundary, which are what the decoder's seams actually see. Pairs rarer than
    kMinPairCount are left out to keep the file small."""
    counts = {}
    for (w, py), f in words.entries.items():
        if (w, py) not in kept or py != words.primary.get(w):
            continue
        syls = py.split()
        for i in range(len(w) - 1):
            a, b = w[i], w[i + 1]
            k = (b, "L", a, syls[i + 1])
            counts[k] = counts.get(k, 0) + f * wordWeight
            k = (a, "R", b, syls[i])
            counts[k] = counts.get(k, 0) + f * wordWeight
    for k, v in textCounts.items():
        counts[k] = counts.get(k, 0) + int(v * textWeight)
    rows = [(k, min(int(v), 4000000000)) for k, v in counts.items() if v >= minCount]
    rows.sort(key=lambda kv: (utf8(kv[0][0]), kv[0][1], utf8(kv[0][2]), kv[0][3]))
    return rows


def buildProper(inp, chars, words, helper):
    """Places and organisations whose reading is not obvious (a polyphonic character),
    with the hand-checked overrides last so they win."""
    names = set()
    for w, (_, tag) in inp.jieba.items():
        if tag in ("ns", "nt") and 2 <= len(w) <= 12:
            names.add(w)
    names.update(p for p in inp.places if 2 <= len(p) <= 12)
    names = sorted(n for n in names if all(c in chars.readings for c in n) and any(chars.isPolyphonic(c) for c in n))
    need = [n for n in names if n not in words.primary]
    converted = runHelper(helper, "pinyin", need)
    rows = {}
    for n in names:
        py = words.primary.get(n) or converted.get(n, "")
        syls = py.split()
        if len(syls) == len(n) and sources.validReading(syls):
            rows[n] = py
    for n, py in kProperOverrides:
        rows[n] = py
    return sorted(rows.items(), key=lambda kv: utf8(kv[0]))


def buildCharPinyin(chars, helper):
    surname = runHelper(helper, "surname", sorted(chars.readings))
    rows = []
    for ch in sorted(chars.readings):
        readings = list(chars.readings[ch])
        sur = surname.get(ch, "")
        if sur not in sources.kSyllableSet:
            sur = ""
        if sur and sur not in readings:
            readings.append(sur)
        rows.append(f"{ch}\t{','.join(readings)}" + (f"\t{sur}" if sur else ""))
    return rows


def buildStrokes(inp, chars, helper):
    cnchar = runHelper(helper, "strokes", sorted(chars.readings))
    rows = []
    for ch in sorted(chars.readings):
        s = cnchar.get(ch) or inp.rimeStroke.get(ch, "")
        if s:
            rows.append(f"{ch}\t{s}")
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tree", required=True, help="unpacked Debian packages")
    ap.add_argument("--work", required=True, help="scratch directory with the prepared text dumps")
    ap.add_argument("--helper", required=True, help="path of helper.js")
    ap.add_argument("--out", required=True, help="the data directory to write")
    ap.add_argument("--word-pairs", dest="wordPairs", action="store_true",
                    help="also list word pairs and triples in word_pairs.txt (for a decoder without lm.bin)")
    params.addOptions(ap)
    params.applyFile(ap, sys.argv[1:])
    args = ap.parse_args()
    helperDir = os.path.dirname(os.path.abspath(args.helper))
    os.makedirs(args.out, exist_ok=True)

    inp = Inputs(args.tree, args.work, helperDir)
    chars = Characters(inp)
    log(f"{len(chars.readings)} characters")
    if args.charModelWeight > 0:
        log(f"{applyCharModel(chars, args.tree, args.work, args.charModelWeight)} characters weighed by the model")
    words = Words(inp, chars, args.helper, args.jiebaWeight)
    log(f"{len(words.entries)} word readings")
    docs, stories = segmentText(inp, chars, words)
    groups = [(docs, 1.0), (stories, args.storyWeight)]
    addTextCounts(groups, chars, words, args.textWordWeight)
    dropRareWords(words, modelVocabulary(words, args.tree, args.work) if args.keepModelWords else frozenset())
    dropMergeableWords(words, args.mergeMinRaw)
    phrases = addTextPhrases(groups, chars, words, args.textWordWeight, args.minPhraseCount)
    predicted = predictCounts(inp, chars, words, args.predictScale)
    if args.predictPhraseMin > 0:
        log(f"{addPredictPhrases(predicted, chars, words, args.predictPhraseMin)} phrases from the language model")
    log(f"{phrases} phrases from running text")
    log(f"{len(docs)} + {len(stories)} runs of running text, {len(words.entries)} word readings kept")

    items, kept = buildDict(chars, words, args)
    writeLines(os.path.join(args.out, "dict_sys.txt"), (f"{w}\t{py}\t{f}" for w, py, f in items))
    log(f"dict_sys.txt: {len(items)} lines")

    unigramGroups = [(docs, 1.0), (stories, args.textUnigramStoryWeight)]
    wordScores, wordLogp = buildWordScores(chars, words, kept, args.tree, args.work, unigramGroups,
                                           args.textUnigramWeight, args.textUnigramMinChars,
                                           args.textUnigramMode)
    wordPairs, triples = [], []
    if args.wordPairs:
        wordPairs = buildWordPairs(inp, kept, groups, args.tree, args.work, args.wordPairScale,
                                   args.wordPairOffset, args.minTextPairCount, wordLogp, args.denseWords,
                                   args.denseMinLift, args.wideFirsts, args.wideSeconds, args.wideMinLift)
    bounds = buildClauseBounds(groups, chars, args.clausePseudoCount)
    bounds += buildClauseFrames(groups, chars, args.framePseudoCount, args.minFrameCount)
    if args.wordPairs:
        triples = buildWordTriples(inp, kept, groups, wordPairs, args.tree, args.work, args.wordPairScale,
                                   args.wordPairOffset, args.minTextTripleCount, args.tripleExpandPairs,
                                   args.tripleMinGain)
    writeLines(os.path.join(args.out, "word_pairs.txt"),
               [f"{a}\t{b}\t{t}" for (a, b), t in wordPairs] + [f"{w}\t{py}\t{t}" for w, py, t in wordScores] +
               [f"{a}\t{b}\t{t}" for (a, b), t in bounds] + [f"{a}\t{b}\t{c}\t{t}" for (a, b, c), t in triples])
    log(f"word_pairs.txt: {len(wordPairs)} pairs, {len(wordScores)} readings scored by the model, "
        f"{len(bounds)} clause-boundary lifts, {len(triples)} triples")

    writeLines(os.path.join(args.out, "syllables.txt"), sources.kSyllables)
    writeLines(os.path.join(args.out, "char_pinyin.txt"), buildCharPinyin(chars, args.helper))
    pos = buildPos(inp, chars)
    writeLines(os.path.join(args.out, "char_pinyin_pos.txt"), (f"{c}\t{p}\t{s}\t{v}" for (c, p, s), v in pos))
    textPairs = text.countPairs(groups, {ch: rs[0] for ch, rs in chars.readings.items()}, words.primary)
    for k, v in predictPairs(predicted, chars, words).items():
        textPairs[k] = textPairs.get(k, 0) + v * args.predictPairWeight / args.textPairWeight
    pairs = buildPairs(words, kept, textPairs, args.textPairWeight, args.minPairCount, args.wordPairWeight)
    writeLines(os.path.join(args.out, "char_pinyin_pair.txt"), (f"{c}\t{d}\t{n}\t{s}\t{v}" for (c, d, n, s), v in pairs))
    log(f"pos {len(pos)}, pairs {len(pairs)}")
    proper = buildProper(inp, chars, words, args.helper)
    writeLines(os.path.join(args.out, "proper_pinyin.txt"), (f"{n}\t{py}" for n, py in proper))
    writeLines(os.path.join(args.out, "strokes.txt"), buildStrokes(inp, chars, args.helper))
    writeLines(os.path.join(args.out, "radicals.txt"), radicals.build(inp, chars.readings))
    writeLines(os.path.join(args.out, "symbols.txt"), symbols.build(inp.cldr, lambda names: runHelper(args.helper, "pinyin", names)))


if __name__ == "__main__":
    main()
