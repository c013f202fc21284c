#!/usr/bin/env python3
"""Writes a large user_dict.txt (and optionally a conflict copy) into a folder, for timing
the start of kavri-cli and its keys on a heavy user dictionary.

  make_user_dict.py DIR [--words N] [--names N] [--conflict] [--long N] [--long-chars N]

--words N       learned words (default 200000), two to four characters each
--names N       imported person names (default 0), two or three characters each
--conflict      also writes "user_dict (1).txt": the same words with one in a hundred used
                more often and a hundred words of its own, as a second machine leaves it
--long N        N learned entries of --long-chars characters each (default 100000), all
                read "shen": what typing must not pass over on every key
Standard library only; the same arguments give the same files.
"""
import argparse
import os
import random

SYLLABLES = (
    "a ai an ba bai ban bao bei ben bi bian biao bie bin bo bu ca cai can cao ce ceng cha "
    "chai chan chang chao che chen cheng chi chong chou chu chuan chuang chui chun ci cong "
    "cu cui cun cuo da dai dan dang dao de deng di dian diao die ding diu dong dou du duan "
    "dui dun duo e en er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen "
    "geng gong gou gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng "
    "hong hou hu hua huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong "
    "jiu ju juan jue jun ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui "
    "kun kuo la lai lan lang lao le lei leng li lian liang liao lie lin ling liu long lou lu "
    "luan lun luo ma mai man mang mao mei men meng mi mian miao mie min ming miu mo mou mu "
    "na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nu nuan "
    "nuo ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu qi qia qian "
    "qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re ren reng ri rong rou "
    "ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan shang shao she shen "
    "sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun "
    "suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa "
    "wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan "
    "xue xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao "
    "ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai "
    "zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo"
).split()

HEADER = "# kavri user dict v1: word\\tpinyin\\tfreq\\tlastUsed\\ttype\n# pinyin-rev: 2\n"


def make_words(rng, count, sizes=(2, 4), seen=None):
    seen = set() if seen is None else seen
    words = []
    while len(words) < count:
        n = rng.randint(*sizes)
        word = "".join(chr(rng.randint(0x4E00, 0x9FA5)) for _ in range(n))
        pinyin = " ".join(rng.choice(SYLLABLES) for _ in range(n))
        if (word, pinyin) in seen:
            continue
        seen.add((word, pinyin))
        words.append([word, pinyin, rng.randint(1, 50), 1700000000 + rng.randint(0, 10**7)])
    return words


def write(path, words, extra_lines=()):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER)
        for word, pinyin, freq, last, *kind in words:
            out.write(f"{word}\t{pinyin}\t{freq}\t{last}\t{kind[0] if kind else 3}\t0\n")
        for line in extra_lines:
            out.write(line + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--words", type=int, default=200000)
    ap.add_argument("--names", type=int, default=0)
    ap.add_argument("--conflict", action="store_true")
    ap.add_argument("--long", type=int, default=0)
    ap.add_argument("--long-chars", type=int, default=100000)
    args = ap.parse_args()
    rng = random.Random(20240305)
    os.makedirs(args.dir, exist_ok=True)
    seen = set()
    words = make_words(rng, args.words, seen=seen)
    # Drawn after the words, so that --names leaves the learned words as they were.
    for word, pinyin, freq, _last in make_words(rng, args.names, (2, 3), seen):
        words.append([word, pinyin, freq * 20, 0, 2])
    longs = []
    for i in range(args.long):
        word = "深" * (args.long_chars - 1) + chr(0x4E00 + i)
        longs.append(f"{word}\t{' '.join(['shen'] * args.long_chars)}\t{1000 + i}\t0\t3\t0")
    write(os.path.join(args.dir, "user_dict.txt"), words, longs)
    if args.conflict:
        copy = [list(w) for w in words]
        for w in copy[::100]:
            w[2] += 7
        copy += make_words(random.Random(7), 100)
        write(os.path.join(args.dir, "user_dict (1).txt"), copy)


if __name__ == "__main__":
    main()
