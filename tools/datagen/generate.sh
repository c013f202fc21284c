#!/usr/bin/env bash
# Rebuilds every file of data/ from pinned, openly licensed inputs.
#
#   tools/datagen/generate.sh [OPTIONS]  fetch what is missing, then build data/
#   tools/datagen/generate.sh lm [OUT]   only convert libime's language model into data/lm.bin
#                                        (or OUT) and check it against libime; a few seconds
#   tools/datagen/generate.sh next [OUT] only make the next-word table data/next_words.bin (or
#                                        OUT) from data/lm.bin; a second, no download
#   tools/datagen/generate.sh script [OUT]  only write OpenCC's Traditional-script tables
#                                        into data/script.bin (or OUT); a few seconds
#
# OPTIONS go to build.py (e.g. --out DIR to write elsewhere, --word-slope 2.2 to try
# another frequency mapping, --params FILE for a JSON file of tuning values; params.py and
# build.py --help list them).
#
# Inputs are Debian packages fetched with apt-get download and unpacked into
# tools/datagen/work/ (nothing is installed system-wide), and npm packages pinned by
# package-lock.json and installed with npm ci. Every package file's SHA-256 is checked
# against kSha256; a package whose pinned version changed takes with it what work/ made from
# the inputs. The same inputs give byte-identical output. Needs: apt-get, dpkg-deb, python3, node, npm and g++ (for lm_score.cpp, built
# against the unpacked libime to weigh word pairs with its language model), and cmake for
# kavri-pack, which packs word_pairs.txt into word_pairs.bin and the tables into kavri.img and char_pinyin_pair.img.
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

# The SHA-256 of every pinned package file (from the Debian 12 archive's index): a download
# that differs is refused.
declare -A kSha256=(
  [freeciv-data=3.0.6-1+deb12u1]=278bed022b87408ca9923aa727bef3d6c97875c811723e93ff95dded1b9b76b2
  [friso-dict=1.6.4+ds-2]=5fee45b9a9b8c0ac9b99cbae6581a5af30bcaac3e4b344701c83eaf09f7b534f
  [libboost-iostreams1.74.0=1.74.0+ds1-21]=231d7e7a14f0ea88942f926f13f1bb3f49404201dee2229cb16d664f96902d86
  [libfcitx5utils-dev=5.0.21-3]=9a0f2f2c2bf80bacb72a4d405454abd77f2b09745352ea6c52acbaf663e157e8
  [libfcitx5utils2=5.0.21-3]=45357bc9d1c2af79a256dbab83bbf2939e742c45047c03ccce7f5c1bb0d4542d
  [libime-bin=1.0.16-1]=f327d1628fb204ee3e00a58c8912c700f34a1000881b2e932e01b12383ab68af
  [libime-data-language-model=1.0.16-1]=a9363f915fbefc8ae1ddab3a8147b6c77fdeaa8adb8ab580bc130601d1539665
  [libime-data=1.0.16-1]=bf63d7dedfbb80e161dbdd8d47c39a57e5c51a7fbe02934eeb21807a93b5933d
  [libimecore-dev=1.0.16-1]=9f3ec4cd5d82e8aa1c898cdeaf7381a6f3763ed05b8750e77d27adfb432ec8ae
  [libimecore0=1.0.16-1]=0739ce30597e1a7376a16e60c333def5e6420fb485d6dc070a6eddfb8cf2d152
  [libimepinyin0=1.0.16-1]=31a0436452d134ba11d258b44654b5d6423e3058ebb05067eaa1fc02dd40cfb3
  [libimetable0=1.0.16-1]=fdfc51c9af5dded8be67746cb7a5223a495444b6e7d59e10fad4304e6ff5435a
  [libmarisa0=0.2.6-13+b1]=ea29e59a4921905c78c884ae29e8c0cf23df6ce0d0a3048342baedc950dd3084
  [libopencc-data=1.1.6+ds1-1]=a030b8ed07df8296089a39b7e409e42bff09bde3bb92fb7f9810ee79aedeae48
  [libopencc1.1=1.1.6+ds1-1]=1741b20d236a9f5768aa6093ccf0f5c00b7d473d40d5c2c8a3a6f85e612bd8ec
  [libreoffice-help-zh-cn=4:7.4.7-1+deb12u14]=db867cdece4c2f9c7eebe65e519c6cf386fdcf49d6e061db3dffec893b3e1dee
  [libreoffice-l10n-zh-cn=4:7.4.7-1+deb12u14]=06b2800923811a11ddadc9e1e09ef8bda2a89ba118470403b2f6a897152e0809
  [minetest-data=5.6.1+dfsg+~1.9.0mt8+dfsg-2]=91371dd2bd51cfcd4fa60c138667989a47047dfe1a47f7523b9ad1782d397585
  [opencc=1.1.6+ds1-1]=89c50057738e9a1a416305accfcaf81ce693063c22121841c9af0fdfe222a8bd
  [python3-jieba=0.42.1-3]=44e3fb01421b1710e08245eae02416a2d07e9bb08887d96de5b60d58e3d39caa
  [rime-data-pinyin-simp=0.0~git20230104.52b9c75-1]=9ff3f2ab35abb154cf9f37127c9e7edee243c1de99ebccba16a9f69a1f7fd2b1
  [rime-data-stroke=0.0~git20230204.c8bc405-1]=8f8e776aa20b8b81cab039a081a080b6fb01c605ca3e4edb832b362925276060
  [rime-essay=0.0~git20230204.e0519d0-1]=a88723154a076dd746de3e7c48738179cde9cf1b3480f12b6781c4e1afa9b015
  [unicode-cldr-core=41-0.1]=35d30d5d3bee4d8244e95236259c4c2a0db06e21bad696515751fcfeee4d0260
  [unicode-data=15.0.0-1]=5efef23bbb1c6a133ecbdd63a2cfa07159ccacf5466a49e2426101c5ecd691fc
  [warzone2100-data=4.3.3-3]=53ad292569e0bf9d16de1642d13629f29ed5dfb68896787e4c65ac60edc07d3d
  [widelands-data=2:1.1-3]=0e23d645b15bcfb9e3bcae0de9bc1bdfa75a6ecb36b2e449759d6eb0b4bbd8fb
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

# The packages the Traditional-script step needs: OpenCC's dictionaries (libopencc1.1 ships
# them compiled) and its opencc_dict, which dumps them as text.
kScriptDebs=(
  opencc=1.1.6+ds1-1
  libopencc1.1=1.1.6+ds1-1
  libopencc-data=1.1.6+ds1-1
  libmarisa0=0.2.6-13+b1
)

# fetchDebs [all|lm|script]: fetches and unpacks every pinned package, or only those of
# kLmDebs or kScriptDebs.
fetchDebs() {
  mkdir -p "$debs" "$tree"
  local missing=()
  local specs=("${kDebs[@]}") unpack=("${kDebs[@]}") texts=("${kTextDebs[@]}")
  if [[ "${1:-all}" == lm ]]; then
    specs=("${kLmDebs[@]}") unpack=("${kLmDebs[@]}") texts=()
  elif [[ "${1:-all}" == script ]]; then
    specs=("${kScriptDebs[@]}") unpack=("${kScriptDebs[@]}") texts=()
  fi
  for entry in "${texts[@]}"; do specs+=("${entry%% *}"); done
  for spec in "${specs[@]}"; do
    if ! ls "$debs/$(debFile "$spec")"*.deb >/dev/null 2>&1; then missing+=("$spec"); fi
  done
  clearOtherVersions "${missing[@]}"
  if ((${#missing[@]})); then
    (cd "$debs" && apt-get download "${missing[@]}") || {
      echo "apt-get download failed; run 'apt-get update' and retry" >&2
      exit 1
    }
  fi
  checkSums "${specs[@]}"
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

# checkSums SPEC...: stops when a package file is not the pinned one.
checkSums() {
  local spec deb sum
  for spec in "$@"; do
    deb="$(ls "$debs/$(debFile "$spec")"*.deb)"
    sum="$(sha256sum "$deb" | cut -d' ' -f1)"
    if [[ "$sum" != "${kSha256[$spec]:-}" ]]; then
      echo "$deb: sha256 $sum, pinned ${kSha256[$spec]:-none}; removed" >&2
      rm -f "$deb"
      exit 1
    fi
  done
}

# clearOtherVersions SPEC...: a package fetched before at another version leaves, and with it
# everything made from the inputs (the unpacked tree, the text dumps, the built tools), which
# the next steps make again from the pinned versions.
clearOtherVersions() {
  local spec old changed=0
  for spec in "$@"; do
    for old in "$debs/${spec%%=*}_"*.deb; do
      [[ -f "$old" ]] || continue
      echo "pinned version of ${spec%%=*} changed: removing $(basename "$old")" >&2
      rm -f "$old"
      changed=1
    done
  done
  if ((changed)); then
    find "$work" -mindepth 1 -maxdepth 1 ! -name debs -exec rm -rf {} +
    mkdir -p "$tree"
  fi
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
  # The images of the system tables and the neighbour counts, made from the text just written.
  "$root/build/native/kavri-pack" --images "$out"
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

# The next words offered after a commit, from lm.bin's bigrams (next_words.cpp).
buildNextWords() {
  mkdir -p "$work"
  g++ -std=c++20 -O2 -I"$root/src" "$here/next_words.cpp" "$root/src/core/predict/next_words.cpp" \
    "$root/src/core/lm/language_model.cpp" "$root/src/core/fs_map.cpp" "$root/src/core/text.cpp" \
    "$root/src/core/utf.cpp" -o "$work/next_words"
  "$work/next_words" "$root/data/lm.bin" "$1.tmp" && mv "$1.tmp" "$1"
}

# Dumps OpenCC's dictionaries of the Simplified-to-Traditional conversions (s2t, s2twp,
# s2hk) as text, writes them into the mapped table the program converts with
# (script_table.py) and checks kavri's conversion with it against the opencc tool's
# (script_check.cpp). The full run makes it after dict_sys.txt, whose words it checks on.
buildScriptTable() {
  local out="$1" libs="$tree/usr/lib/x86_64-linux-gnu" dicts="$work/opencc"
  mkdir -p "$dicts"
  for name in STPhrases STCharacters TWPhrases TWVariants HKVariants; do
    LD_LIBRARY_PATH="$libs" "$tree/usr/bin/opencc_dict" -f ocd2 -t text \
      -i "$tree/usr/share/opencc/$name.ocd2" -o "$dicts/$name.txt"
  done
  PYTHONDONTWRITEBYTECODE=1 python3 "$here/script_table.py" --dicts "$dicts" --out "$out.tmp"
  # kavri's conversion must write what OpenCC's own does, on every dictionary word and on
  # runs of words.
  PYTHONDONTWRITEBYTECODE=1 python3 "$here/script_table.py" --sample "$root/data/dict_sys.txt" \
    "$dicts/check_in.txt"
  local config
  for config in s2t s2twp s2hk; do
    LD_LIBRARY_PATH="$libs" "$tree/usr/bin/opencc" -c "$tree/usr/share/opencc/$config.json" \
      -i "$dicts/check_in.txt" -o "$dicts/check_$config.txt"
  done
  g++ -std=c++20 -O2 -I"$root/src" "$here/script_check.cpp" \
    "$root/src/core/script/script_convert.cpp" "$root/src/core/fs_map.cpp" \
    "$root/src/core/text.cpp" "$root/src/core/utf.cpp" -o "$work/script_check"
  "$work/script_check" "$out.tmp" "$dicts/check_in.txt" traditional="$dicts/check_s2t.txt" \
    tw="$dicts/check_s2twp.txt" hk="$dicts/check_s2hk.txt"
  mv "$out.tmp" "$out"
}

start=$(date +%s)
if [[ "${1:-}" == next ]]; then
  buildNextWords "${2:-$root/data/next_words.bin}"
  exit 0
fi
if [[ "${1:-}" == script ]]; then
  fetchDebs script
  buildScriptTable "${2:-$root/data/script.bin}"
  echo "script tables rebuilt in $(($(date +%s) - start)) s"
  exit 0
fi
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
buildScriptTable "$root/data/script.bin"
buildNextWords "$root/data/next_words.bin"
echo "data/ rebuilt in $(($(date +%s) - start)) s"
