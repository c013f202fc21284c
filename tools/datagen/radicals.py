"""radicals.txt: each character's radical and the initial of the radical's everyday name.

The filter hint pairs letters with radicals (w王 y月 c艹 s水), so the letter is the
initial of the word people use for the radical: 氵 and 水 are s (水), 扌 is s (手),
亻 r (人), 讠 y (言), 钅 j (金), 纟 s (丝), 忄 x (心), 辶 z (走之), 宀 b (宝盖),
疒 b (病字), 艹 c (草字头), 王/玉 w, 月/肉 y, 阝 e (耳刀). The radical of a character is
its Kangxi radical from Unihan kRSUnicode; the table below is written by hand.
"""

# Kangxi radical number -> initial letter of the everyday name.
kRadicalInitial = {
    1: "y", 2: "s", 3: "d", 4: "p", 5: "y", 6: "s", 7: "e", 8: "d", 9: "r", 10: "e",
    11: "r", 12: "b", 13: "t", 14: "t", 15: "l", 16: "j", 17: "x", 18: "d", 19: "l", 20: "b",
    21: "b", 22: "k", 23: "x", 24: "s", 25: "b", 26: "d", 27: "c", 28: "s", 29: "y", 30: "k",
    31: "k", 32: "t", 33: "s", 34: "z", 35: "z", 36: "x", 37: "d", 38: "n", 39: "z", 40: "b",
    41: "c", 42: "x", 43: "w", 44: "s", 45: "c", 46: "s", 47: "c", 48: "g", 49: "j", 50: "j",
    51: "g", 52: "y", 53: "g", 54: "j", 55: "g", 56: "y", 57: "g", 58: "x", 59: "s", 60: "s",
    61: "x", 62: "g", 63: "h", 64: "s", 65: "z", 66: "f", 67: "w", 68: "d", 69: "j", 70: "f",
    71: "w", 72: "r", 73: "y", 74: "y", 75: "m", 76: "q", 77: "z", 78: "d", 79: "s", 80: "w",
    81: "b", 82: "m", 83: "s", 84: "q", 85: "s", 86: "h", 87: "z", 88: "f", 89: "y", 90: "j",
    91: "p", 92: "y", 93: "n", 94: "q", 95: "x", 96: "w", 97: "g", 98: "w", 99: "g", 100: "s",
    101: "y", 102: "t", 103: "p", 104: "b", 105: "d", 106: "b", 107: "p", 108: "m", 109: "m", 110: "m",
    111: "s", 112: "s", 113: "s", 114: "r", 115: "h", 116: "x", 117: "l", 118: "z", 119: "m", 120: "s",
    121: "f", 122: "w", 123: "y", 124: "y", 125: "l", 126: "e", 127: "l", 128: "e", 129: "y", 130: "y",
    131: "c", 132: "z", 133: "z", 134: "j", 135: "s", 136: "c", 137: "z", 138: "g", 139: "s", 140: "c",
    141: "h", 142: "c", 143: "x", 144: "x", 145: "y", 146: "x", 147: "j", 148: "j", 149: "y", 150: "g",
    151: "d", 152: "s", 153: "z", 154: "b", 155: "c", 156: "z", 157: "z", 158: "s", 159: "c", 160: "x",
    161: "c", 162: "z", 163: "e", 164: "y", 165: "b", 166: "l", 167: "j", 168: "c", 169: "m", 170: "e",
    171: "l", 172: "z", 173: "y", 174: "q", 175: "f", 176: "m", 177: "g", 178: "w", 179: "j", 180: "y",
    181: "y", 182: "f", 183: "f", 184: "s", 185: "s", 186: "x", 187: "m", 188: "g", 189: "g", 190: "b",
    191: "d", 192: "c", 193: "l", 194: "g", 195: "y", 196: "n", 197: "l", 198: "l", 199: "m", 200: "m",
    201: "h", 202: "s", 203: "h", 204: "z", 205: "m", 206: "d", 207: "g", 208: "s", 209: "b", 210: "q",
    211: "c", 212: "l", 213: "g", 214: "y",
}

def build(inp, readings):
    """Rows 'char<TAB>radical<TAB>letter' for every character that has readings."""
    rows = []
    for ch in sorted(readings):
        num = inp.radical.get(ch)
        if not num:
            continue
        base = num.rstrip("'")
        if not base.isdigit() or int(base) not in kRadicalInitial:
            continue
        shown = inp.cjkRadicals.get(num) or inp.cjkRadicals.get(base, "")
        rows.append(f"{ch}\t{shown}\t{kRadicalInitial[int(base)]}")
    return rows
