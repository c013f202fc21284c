#!/usr/bin/env bash
# Rebuilds every file of data/ from pinned, openly licensed inputs.
#
#   tools/datagen/generate.sh [OPTIONS]  fetch what is missing, then build data/
#   tools/datagen/generate.sh lm [OUT]   only convert libime's language model into data/lm.bin
#                                        (or OUT) and check it against libime; a few seconds
#
# OPTIONS go to build.py (e.g. --out DIR to write elsewhere, --word-slope 2.2 to try
# another frequency mapping; see build.py --help).
#
# Inputs are Debian packages fetched with apt-get download and unpacked into
# tools/datagen/work/ (nothing is installed system-wide), and npm packages pinned by
# package-lock.json and installed with npm ci. The same inputs give byte-identical
# output. Needs: apt-get, dpkg-deb, python3, node, npm and g++ (for lm_score.cpp, built
# against the unpacked libime to weigh word pairs with its language model), and cmake for
# kavri-pack, which packs word_pairs.txt into word_pairs.bin.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$here/work"
debs="$work/debs"
tree="$work/root"

# Pinned Debian 12 packages (name=version). The tools among them (opencc,
# libime_pinyindict) run from the unpacked tree with their libraries beside them; lm_score
# is built against the unpacked libime headers and libraries.
# The last one gives running text (help pages) for character-pair counts.
kDebs=(
  rime-essay=0.0~git20230204.e0519d0-1
  rime-data-pinyin-simp=0.0~git20230104.52b9c75-1
  rime-data-stroke=0.0~git20230204.c8bc405-1
  libime-data=1.0.16-1
  libime-data-language-model=1.0.16-1
  libime-bin=1.0.16-1
  libimecore0=1.0.16-1
  libimecore-dev=1.0.16-1
  libfcitx5utils-dev=5.0.21-3
  libimepinyin0=1.0.16-1
  libimetable0=1.0.16-1
  libfcitx5utils2=5.0.21-3
  libboost-iostreams1.74.0=1.74.0+ds1-21
  python3-jieba=0.42.1-3
  unicode-data=15.0.0-1
  unicode-cldr-core=41-0.1
  friso-dict=1.6.4+ds-2
  opencc=1.1.6+ds1-1
  libopencc1.1=1.1.6+ds1-1
  libopencc-data=1.1.6+ds1-1
  libmarisa0=0.2.6-13+b1
  libreoffice-help-zh-cn=4:7.4.7-1+deb12u14
)

# Pinned packages of which only the Simplified Chinese text is unpacked (the games are
# large): LibreOffice's interface catalogue gives technical text, translated game
# catalogues narrative and everyday text. Every input must
# allow the data's GPL-3.0-or-later (data/NOTICE.md): GPL-2.0-only, CC-BY-SA before 4.0 and GFDL
# text may not feed it, nor any text kept for evaluation (wesnoth, gnome-user-docs,
# gimp-help, debian-reference).
# Each entry is name=version and the paths (tar wildcards) to take from it.
kTextDebs=(
  "libreoffice-l10n-zh-cn=4:7.4.7-1+deb12u14 ./usr/lib/libreoffice/program/resource/zh_CN/*"
  "freeciv-data=3.0.6-1+deb12u1 ./usr/share/locale/zh_CN/*"
  "warzone2100-data=4.3.3-3 ./usr/share/locale/zh_CN/*"
  "widelands-data=2:1.1-3 ./usr/share/games/widelands/data/locale/zh_CN/*"
  "minetest-data=5.6.1+dfsg+~1.9.0mt8+dfsg-2 ./usr/share/locale/zh_CN/* *.zh_CN.tr"
)

debFile() {
  local name="${1%%=*}" version="${1#*=}"
  printf '%s_%s_' "$name" "${version//:/%3a}"
}

# The packages the language-model step needs: the model and libime to check it against.
kLmDebs=(
  libime-data-language-model=1.0.16-1
  libimecore0=1.0.16-1
  libimecore-dev=1.0.16-1
  libfcitx5utils-dev=5.0.21-3
  libfcitx5utils2=5.0.21-3
  libboost-iostreams1.74.0=1.74.0+ds1-21
)

# fetchDebs [all|lm]: fetches and unpacks every pinned package, or only those of kLmDebs.
fetchDebs() {
  mkdir -p "$debs" "$tree"
  local missing=()
  local specs=("${kDebs[@]}") unpack=("${kDebs[@]}") texts=("${kTextDebs[@]}")
  if [[ "${1:-all}" == lm ]]; then
    specs=("${kLmDebs[@]}") unpack=("${kLmDebs[@]}") texts=()
  fi
  for entry in "${texts[@]}"; do specs+=("${entry%% *}"); done
  for spec in "${specs[@]}"; do
    if ! ls "$debs/$(debFile "$spec")"*.deb >/dev/null 2>&1; then missing+=("$spec"); fi
  done
  if ((${#missing[@]})); then
    (cd "$debs" && apt-get download "${missing[@]}") || {
      echo "apt-get download failed; run 'apt-get update' and retry" >&2
      exit 1
    }
  fi
  # One marker per package, so a newly pinned package is unpacked into an existing tree.
  local deb mark
  for spec in "${unpack[@]}"; do
    deb="$(ls "$debs/$(debFile "$spec")"*.deb)"
    mark="$tree/.unpacked-$(basename "$deb")"
    if [[ ! -f "$mark" ]]; then
      dpkg-deb -x "$deb" "$tree"
      touch "$mark"
    fi
  done
  for entry in "${texts[@]}"; do
    local patterns
    read -ra patterns <<<"${entry#* }"
    deb="$(ls "$debs/$(debFile "${entry%% *}")"*.deb)"
    mark="$tree/.unpacked-$(basename "$deb")"
    if [[ ! -f "$mark" ]]; then
      dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$tree" --wildcards "${patterns[@]}"
      touch "$mark"
    fi
  done
}

fetchNpm() {
  if [[ ! -d "$here/node_modules/@pinyin-pro/data" ]]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Runs the unpacked tools: opencc converts the Traditional essay to Simplified,
# libime_pinyindict dumps libime's binary dictionary to text, libime_prediction
# dumps the next-word list of libime's language model.
prepareText() {
  local libs="$tree/usr/lib/x86_64-linux-gnu"
  if [[ ! -s "$work/essay_s.txt" ]]; then
    LD_LIBRARY_PATH="$libs" "$tree/usr/bin/opencc" -c "$tree/usr/share/opencc/t2s.json" \
      -i "$tree/usr/share/rime-data/essay.txt" -o "$work/essay_s.txt.tmp"
    mv "$work/essay_s.txt.tmp" "$work/essay_s.txt"
  fi
  if [[ ! -s "$work/libime_sc.txt" ]]; then
    LD_LIBRARY_PATH="$libs" "$tree/usr/bin/libime_pinyindict" -d \
      "$tree/usr/share/libime/sc.dict" "$work/libime_sc.txt.tmp"
    mv "$work/libime_sc.txt.tmp" "$work/libime_sc.txt"
  fi
  if [[ ! -s "$work/libime_predict.txt" ]]; then
    LD_LIBRARY_PATH="$libs" "$tree/usr/bin/libime_prediction" -d \
      "$libs/libime/zh_CN.lm.predict" "$work/libime_predict.txt.tmp"
    mv "$work/libime_predict.txt.tmp" "$work/libime_predict.txt"
  fi
}

# Builds lm_score, which weighs word pairs with libime's language model (build.py runs it).
buildScorer() {
  local usr="$tree/usr" libs="$tree/usr/lib/x86_64-linux-gnu"
  if [[ ! -x "$work/lm_score" || "$here/lm_score.cpp" -nt "$work/lm_score" ]]; then
    g++ -std=c++17 -O2 -I"$usr/include/LibIME" -I"$usr/include/Fcitx5/Utils" "$here/lm_score.cpp" \
      -L"$libs" -Wl,-rpath-link,"$libs" -lIMECore -o "$work/lm_score.tmp"
    mv "$work/lm_score.tmp" "$work/lm_score"
  fi
}

# Packs word_pairs.txt into the word_pairs.bin that start-up maps, with the program's own
# loader (kavri-pack of the native build), so that both hash alike.
packWordPairs() {
  local out="$root/data" prev=""
  for arg in "$@"; do
    [[ "$prev" == --out ]] && out="$arg"
    [[ "$arg" == --out=* ]] && out="${arg#--out=}"
    prev="$arg"
  done
  [[ -d "$root/build/native" ]] || (cd "$root" && cmake --preset native >/dev/null)
  cmake --build "$root/build/native" --target kavri-pack >/dev/null
  "$root/build/native/kavri-pack" "$out/word_pairs.txt" "$out/word_pairs.bin"
}

# Converts libime's KenLM model into kavri's mapped lm.bin (lm_convert.cpp) and checks the
# result against libime's own scores for random word sequences (lm_check.cpp, which builds
# kavri's reader against the unpacked libime).
buildLanguageModel() {
  local out="$1" usr="$tree/usr" libs="$tree/usr/lib/x86_64-linux-gnu"
  local source="$libs/libime/zh_CN.lm"
  g++ -std=c++20 -O2 "$here/lm_convert.cpp" -o "$work/lm_convert"
  g++ -std=c++20 -O2 -I"$usr/include/LibIME" -I"$usr/include/Fcitx5/Utils" -I"$root/src" \
    "$here/lm_check.cpp" "$root/src/core/lm/language_model.cpp" "$root/src/core/fs_map.cpp" \
    "$root/src/core/text.cpp" -L"$libs" -Wl,-rpath-link,"$libs" -lIMECore -o "$work/lm_check"
  "$work/lm_convert" "$source" "$out.tmp"
  LD_LIBRARY_PATH="$libs" "$work/lm_check" "$source" "$out.tmp"
  mv "$out.tmp" "$out"
}

start=$(date +%s)
if [[ "${1:-}" == lm ]]; then
  fetchDebs lm
  buildLanguageModel "${2:-$root/data/lm.bin}"
  echo "language model rebuilt in $(($(date +%s) - start)) s"
  exit 0
fi
fetchDebs
fetchNpm
prepareText
buildScorer
LC_ALL=C.UTF-8 PYTHONHASHSEED=0 PYTHONDONTWRITEBYTECODE=1 python3 "$here/build.py" --tree "$tree" --work "$work" \
  --helper "$here/helper.js" --out "$root/data" "$@"
packWordPairs "$@"
buildLanguageModel "$root/data/lm.bin"
echo "data/ rebuilt in $(($(date +%s) - start)) s"
