// Node side of the data generator: answers the questions only the npm packages can
// answer (readings of arbitrary words, surname readings, stroke orders). Reads one
// item per line on stdin and writes "item<TAB>answer" lines on stdout, in input order.
//
//   node helper.js pinyin   words      -> word<TAB>toneless pinyin, syllables spaced
//   node helper.js surname  characters -> char<TAB>surname reading (toneless) or empty
//   node helper.js strokes  characters -> char<TAB>five-class strokes (h s p n z) or empty
'use strict';

const fs = require('fs');
const { pinyin, addDict } = require('pinyin-pro');
const completeDict = require('@pinyin-pro/data/complete');
const order = require('cnchar-order');

// The detailed stroke letters of cnchar-order folded into the five classes used for
// stroke input. The rising stroke counts as horizontal, the vertical hooks (竖钩, 弯钩)
// as vertical, both kinds of dot as right-falling; every other bending stroke is a turn.
const kStrokeClass = {
  j: 'h', // 横
  i: 'h', // 提
  f: 's', // 竖
  g: 's', // 竖钩
  t: 's', // 弯钩
  s: 'p', // 撇
  l: 'n', // 捺
  k: 'n', // 点
  d: 'n', // 点 (the left-leaning form, as in 心 and 宀)
};

function toneless(text) {
  return text
    .normalize('NFD')
    .replace(/u\u0308/g, 'v')
    .replace(/\u00fc/g, 'v')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

function readLines() {
  return fs
    .readFileSync(0, 'utf8')
    .split('\n')
    .map((l) => l.replace(/\r$/, ''))
    .filter((l) => l.length > 0);
}

function wordPinyin(word) {
  const syls = pinyin(word, { type: 'array', toneType: 'symbol', nonZh: 'removed' });
  return syls.map(toneless).join(' ');
}

function surnamePinyin(ch) {
  const plain = toneless(pinyin(ch, { toneType: 'symbol' }));
  const asName = toneless(pinyin(ch, { toneType: 'symbol', surname: 'head' }));
  return asName !== plain ? asName : '';
}

function strokes(ch) {
  const detail = order.dict.orders[ch];
  if (typeof detail !== 'string' || detail.length === 0) return '';
  let out = '';
  for (const c of detail) out += kStrokeClass[c] || 'z';
  return out;
}

function main() {
  const mode = process.argv[2];
  const handlers = { pinyin: wordPinyin, surname: surnamePinyin, strokes };
  const handler = handlers[mode];
  if (!handler) {
    process.stderr.write('usage: node helper.js pinyin|surname|strokes < items\n');
    process.exit(2);
  }
  if (mode === 'pinyin') addDict(completeDict);
  const out = readLines().map((item) => item + '\t' + handler(item));
  process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
}

main();
