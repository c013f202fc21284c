"""Readers for the unpacked inputs of the data generator.

Each reader returns plain dicts/sets; nothing here decides what goes into data/.
All readings are returned toneless, lower-case, with v for u-umlaut.
"""

import bz2
import json
import os
import re
import unicodedata

# Every syllable of standard Mandarin that the data may use (toneless, v for u-umlaut),
# plus the interjections m, n, ng, hm, hng. Readings outside this set are dropped.
kSyllables = """
a ai an ang ao
ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce cei cen ceng cha chai chan chang chao che chen cheng chi chong
chou chu chua chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo
da dai dan dang dao de dei den deng di dia dian diao die ding diu dong dou du duan dui
dun duo
e ei en eng er
fa fan fang fei fen feng fiao fo fou fu
ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo
ha hai han hang hao he hei hen heng hm hng hong hou hu hua huai huan huang hui hun huo
ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun
ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo
la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu
luan lun luo lv lve
m ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu
n na nai nan nang nao ne nei nen neng ng ni nian niang niao nie nin ning niu nong nou
nu nuan nun nuo nv nve
o ou
pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu
qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun
ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo
sa sai san sang sao se sen seng sha shai shan shang shao she shei shen sheng shi shou
shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo
ta tai tan tang tao te tei teng ti tian tiao tie ting tong tou tu tuan tui tun tuo
wa wai wan wang wei wen weng wo wu
xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun
ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun
za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi
zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()
kSyllableSet = frozenset(kSyllables)


def toneless(text):
    """Strips tone marks: 'lǜ' -> 'lv', 'Nǚ' -> 'nv', 'ê' -> 'e', 'ń' -> 'n'."""
    t = unicodedata.normalize("NFD", text).replace("u\u0308", "v").replace("U\u0308", "v")
    t = "".join(ch for ch in t if unicodedata.category(ch) != "Mn")
    return t.lower().replace("ü", "v")


def validReading(syls):
    return len(syls) > 0 and all(s in kSyllableSet for s in syls)


def isHan(ch):
    """A CJK ideograph that kavri can annotate: encoded in three UTF-8 bytes."""
    cp = ord(ch)
    return 0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or cp == 0x3007


def readTsvCounts(path):
    """word<TAB>count lines (the essay); counts of repeated words are summed."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 2 or not parts[1].isdigit():
                continue
            out[parts[0]] = out.get(parts[0], 0) + int(parts[1])
    return out


def readJieba(path):
    """jieba dict.txt: word count tag -> {word: (count, tag)}."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[1].isdigit():
                out[parts[0]] = (int(parts[1]), parts[2] if len(parts) > 2 else "")
    return out


def readPinyinPro(path):
    """@pinyin-pro/data complete.json: {word: [toned pinyin, probability]}.

    Returns {word: (syllable tuple, count)}; the probabilities are jieba's counts
    times 1e-12, so they are turned back into counts.
    """
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    out = {}
    for word, (py, prob) in data.items():
        syls = tuple(toneless(py).split())
        out[word] = (syls, int(round(prob * 1e12)))
    return out


def readLibime(path):
    """libime_pinyindict dump: 'word py'py'py logprob' -> {word: [(syls, logprob)]}."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) != 3:
                continue
            syls = tuple(parts[1].split("'"))
            out.setdefault(parts[0], []).append((syls, float(parts[2])))
    return out


def readLibimePredict(path):
    """libime_prediction dump of the language model's next-word list: 'w1|w2 log10score'
    lines -> [(w1, w2, score)] in file order (a word's likeliest successors, at most
    fifteen each)."""
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) != 2 or parts[0].count("|") != 1:
                continue
            w1, w2 = parts[0].split("|")
            try:
                score = float(parts[1])
            except ValueError:
                continue
            if w1 and w2:
                out.append((w1, w2, score))
    return out


def rimeDictRows(path):
    """The tab-separated rows of a rime .dict.yaml: the lines after its header's "...",
    without blank and comment lines."""
    body = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "...":
                body = True
                continue
            if body and line and not line.startswith("#"):
                yield line.split("\t")


def readRimePinyin(path):
    """rime pinyin_simp.dict.yaml: text<TAB>pinyin<TAB>weight -> {text: {syls: weight}}."""
    out = {}
    for parts in rimeDictRows(path):
        if len(parts) < 2:
            continue
        weight = int(parts[2]) if len(parts) > 2 and parts[2].isdigit() else 0
        syls = tuple(parts[1].split())
        entry = out.setdefault(parts[0], {})
        entry[syls] = entry.get(syls, 0) + weight
    return out


def readRimeStroke(path):
    """rime stroke.dict.yaml: char<TAB>hspnz; the last line of a character wins
    (the mainland order is listed after the Taiwan one)."""
    out = {}
    for parts in rimeDictRows(path):
        if len(parts) >= 2 and len(parts[0]) == 1 and re.fullmatch("[hspnz]+", parts[1]):
            out[parts[0]] = parts[1]
    return out


def readUnihan(unicodeDir):
    """Returns (tghz, mandarin, radical): the 2013 general standard set with its
    readings in the standard's order, kMandarin readings, and the Kangxi radical
    number (text such as '85' or "149'") of every character."""
    tghz, mandarin, radical = {}, {}, {}
    with bz2.open(os.path.join(unicodeDir, "Unihan_Readings.txt.bz2"), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            ch = chr(int(cp[2:], 16))
            if field == "kTGHZ2013":
                readings = []
                for item in value.split():
                    r = toneless(item.split(":", 1)[1])
                    if r not in readings:
                        readings.append(r)
                tghz[ch] = readings
            elif field == "kMandarin":
                mandarin[ch] = [toneless(v) for v in value.split()]
    with bz2.open(os.path.join(unicodeDir, "Unihan_IRGSources.txt.bz2"), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\tkRSUnicode\t" not in line:
                continue
            cp, _, value = line.rstrip("\n").split("\t", 2)
            radical[chr(int(cp[2:], 16))] = value.split()[0].split(".")[0]
    return tghz, mandarin, radical


def readCjkRadicals(path):
    """CJKRadicals.txt: radical number -> the radical's own character."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or ";" not in line:
                continue
            num, _, ideo = [p.strip() for p in line.split(";")]
            out[num] = chr(int(ideo, 16))
    return out


def readFrisoList(path):
    """A friso lexicon: one word per line, '/...' suffixes and '#' lines dropped."""
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                out.append(line.split("/")[0])
    return out


def readCldrNames(path):
    """CLDR annotations: {text: (tts name, [keywords])} in file order. Keywords of
    draft (unreviewed) annotations are left out; their names are often odd."""
    out = {}
    pattern = re.compile(r'<annotation cp="([^"]+)"([^>]*)>([^<]*)</annotation>')
    with open(path, encoding="utf-8") as f:
        for m in pattern.finditer(f.read()):
            cp = m.group(1).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
            cp = cp.replace("&quot;", '"').replace("&apos;", "'")
            attrs = m.group(2)
            tts, keywords = out.get(cp, ("", []))
            if 'type="tts"' in attrs:
                tts = m.group(3).strip()
            elif "draft=" not in attrs:
                keywords = [k.strip() for k in m.group(3).split("|") if k.strip()]
            out[cp] = (tts, keywords)
    return out
