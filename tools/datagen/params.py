"""Every tuning value of the generator (build.py) in one place: its default, what it does and
what it was fitted on ("fit: -" where no measurement is on record). build.py takes each one
marked as an option from the command line (--word-slope 2.2) or from a JSON file of name and
value (--params FILE, the names as below); an option given on the command line wins over the
file. The values of the shipped data are the defaults (data/NOTICE.md lists them).

"The dev set" is the accuracy tool's held-out clauses of running text, converted whole: one
half technical, one half narrative (see the accuracy documentation).
"""

import json
from typing import NamedTuple


class Param(NamedTuple):
    name: str
    default: object
    help: str
    option: bool = True  # settable by an option and by --params
    kind: type = None  # what an option's text is read as, when not the default's type


PARAMS = [
    # Word frequencies: raw = essay + jiebaWeight * jieba, then the decoder score of a word is
    # wordBase + wordPerSyllable * (n - 1) + wordSlope * log10(raw + 1) (see build.py's notes).
    Param("jiebaWeight", 1.7, "weight of jieba's counts beside rime-essay's in a word's raw count. "
          "fit: whole-clause conversion on the dev set"),
    Param("wordBase", -10.0, "score of a word before its syllables and count: takes away the "
          "constant that let any two rare words beat a character and a longer word. fit: dev set"),
    Param("wordPerSyllable", 3.0, "score a word gains per syllable beyond its first (the seams "
          "it spares). fit: dev set"),
    Param("wordSlope", 2.5, "score a word gains per decade of its raw count. fit: dev set"),
    Param("maxWordFreq", 10**8, "highest stored word frequency; keeps the syllable totals of the "
          "segmentation costs in bounds. fit: -", option=False),
    Param("maxScoredSyllables", 4, "words longer than this keep raw^longWordAlpha / "
          "10^longWordOffset instead: the per-syllable term lifted long names above short "
          "words in the completion list. fit: -", option=False),
    Param("longWordAlpha", 2.5, "power of the raw count of a word longer than "
          "maxScoredSyllables. fit: -", option=False),
    Param("longWordOffset", 7.0, "decades taken from that power. fit: -", option=False),
    Param("charAlpha", 1.4, "power of a character reading's raw count (freq = raw^charAlpha / "
          "10^charOffset). fit: -"),
    Param("charOffset", 0.0, "decades taken from that power. fit: -"),
    Param("unseenWordFreq", 1, "raw count of a word known only to libime (no count anywhere). "
          "fit: -", option=False),
    Param("charFloor", 10, "least raw count of a standard character's first reading (its "
          "others: a fifth). fit: -", option=False),
    Param("charModelWeight", 0.0, "how far standard characters' counts move towards their use as "
          "words in libime's model: 0 keeps the essay's counts, 1 takes the model's. fit: -"),
    Param("rareCharFreq", 1, "most a character outside the standard set gets, so it never "
          "crowds out a standard one. fit: -", option=False),
    Param("altReadingDivisor", 10, "a word's secondary readings get its raw count divided by "
          "this. fit: -", option=False),
    Param("interjectionFreq", 10, "most an interjection reading (嗯 n, ng) gets, so that jin "
          "never splits into ji n. fit: -", option=False),
    Param("maxWordChars", 8, "longest word taken from any source. fit: -", option=False),
    Param("maxDictLines", 330000, "most lines of dict_sys.txt (the rarest words are cut); the "
          "engine holds every line in memory. fit: memory, cuts none today"),
    # Running text (LibreOffice's help and catalogues; the narrative group: game catalogues).
    Param("minPairCount", 3000, "fewest weighted occurrences of a character pair listed in "
          "char_pinyin_pair.txt. fit: -"),
    Param("textPairWeight", 100, "factor bringing the running text's pair counts to the word "
          "counts' scale (the essay is about a hundred times larger). fit: corpus sizes", kind=float),
    Param("textWordWeight", 30, "factor of the running text's word and character counts added "
          "to the raw counts: lifts technical words without outweighing general use. fit: -", kind=float),
    Param("storyWeight", 60, "weight of the narrative group beside the documentation, so that "
          "dialogue (它们, 她的) is not drowned by technical prose. fit: -", kind=float),
    Param("mergeMinRaw", 10**4, "a short word whose letters also spell fewer syllables (预案 ~ "
          "yuan) is kept only from this raw count on. fit: -", kind=float),
    Param("minShortWordCount", 300, "a two- or three-character word rarer than this is dropped "
          "(they displaced common characters). fit: -", option=False),
    Param("minPhraseCount", 5, "fewest occurrences of a running-text phrase made an entry. fit: "
          "dev set (10 and 20 kept fewer and converted worse)"),
    Param("maxPhraseChars", 4, "longest such phrase. fit: -", option=False),
    Param("nameMinCount", 3, "fewest occurrences of a name of the name lists kept. fit: -",
          option=False),
    # libime's next-word list.
    Param("predictScale", 2e8, "raw count of a next-word entry of score s: scale * 10^s. fit: -"),
    Param("predictPairWeight", 1.0, "weight of the next-word list's character pairs beside the "
          "running text's. fit: -"),
    Param("predictPhraseMin", 300, "fewest (scaled) occurrences of a next-word pair made a phrase "
          "entry; 0 makes none. fit: -", kind=float),
    # word_pairs.txt: pairs and triples only with --word-pairs (lm.bin scores the seams now).
    Param("wordPairWeight", 1.0, "weight of the word pairs' seam characters in "
          "char_pinyin_pair.txt. fit: -"),
    Param("wordPairScale", 0.75, "a listed pair weighs scale * (lift + offset) tenths, lift = "
          "log10 of how much likelier the second word is after the first. fit: -"),
    Param("wordPairOffset", 1.25, "about an unlisted pair's average lift; pairs below -offset "
          "are not listed. fit: -"),
    Param("minTextPairCount", 2, "fewest occurrences of a running-text word pair scored. fit: -"),
    Param("denseWords", 2000, "every ordered pair of this many likeliest words is scored. fit: -"),
    Param("denseMinLift", 0.5, "least lift of such a pair listed. fit: -"),
    Param("wideFirsts", 1000, "pairs of this many likeliest words before a word ranked from "
          "denseWords to wideSeconds are scored too (a common word before a rarer one). fit: -"),
    Param("wideSeconds", 24000, "rank up to which the second word of those pairs goes. fit: -"),
    Param("wideMinLift", 0.2, "least lift of such a pair listed. fit: -"),
    Param("minTextTripleCount", 1, "fewest occurrences of a running-text word triple scored. fit: "
          "dev set (twice: nothing gained)"),
    Param("tripleExpandPairs", 1000000, "the heaviest pairs each followed by the next-word list's "
          "successors of its second word. fit: dev set"),
    Param("tripleMinGain", 0.1, "least gain of a triple's third word over its pair's weight. "
          "fit: -"),
    # The readings' probabilities of word_pairs.txt.
    Param("textUnigramWeight", 0.1, "share of the running text's word probability beside the "
          "model's. fit: narrative half (0.05 and 0.1 alike), checked on the technical half"),
    Param("textUnigramMode", "max", "max: the larger of the model's probability and that share; "
          "mix: that share of the text's and the rest of the model's. fit: as textUnigramWeight"),
    Param("textUnigramMinChars", 1, "shortest word the running text's probabilities apply to. "
          "fit: -"),
    Param("textUnigramStoryWeight", 30, "weight of the narrative group in those probabilities. "
          "fit: dev set (1 and 100 alike)", kind=float),
    Param("keepModelWords", 1, "1 keeps the rare two- and three-character words libime's model "
          "knows, 0 drops them with the others. fit: -"),
    # Clause-boundary lifts and frames.
    Param("clausePseudoCount", 5.0, "pseudo runs shrinking a character's share of clause starts "
          "(ends) towards its share of the text. fit: -"),
    Param("framePseudoCount", 20.0, "pseudo runs shrinking a clause frame's share towards its "
          "last character's share of all runs. fit: -"),
    Param("minFrameCount", 20, "fewest runs with both ends that make a frame row. fit: -"),
]

DEFAULTS = {p.name: p.default for p in PARAMS}
OPTIONS = [p for p in PARAMS if p.option]


def flagOf(name):
    """--word-slope for wordSlope."""
    return "--" + "".join("-" + c.lower() if c.isupper() else c for c in name)


def kindOf(p):
    return p.kind or type(p.default)


def addOptions(ap):
    """One option a value marked as one, defaulting to its value; and --params FILE."""
    ap.add_argument("--params", metavar="FILE",
                    help="JSON object of tuning values by name (see params.py); the options win")
    for p in OPTIONS:
        kind = kindOf(p)
        choices = ("mix", "max") if p.name == "textUnigramMode" else None
        ap.add_argument(flagOf(p.name), dest=p.name, type=kind, default=p.default,
                        choices=choices, help=p.help)


def applyFile(ap, argv):
    """Sets the defaults of ap from the file --params names in argv; errors name a bad key."""
    first, _ = ap.parse_known_args(argv)
    if not first.params:
        return
    with open(first.params, encoding="utf-8") as f:
        values = json.load(f)
    byName = {p.name: p for p in OPTIONS}
    for name, value in values.items():
        if name not in byName:
            ap.error(f"{first.params}: {name} is no tuning option")
        ap.set_defaults(**{name: kindOf(byName[name])(value)})
