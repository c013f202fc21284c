#!/usr/bin/env bash
# Makes the Windows release artefacts from a finished mingw build:
#   OUT_DIR/kavri-setup-<version>.exe   per-user installer (NSIS)
#   OUT_DIR/kavri-<version>-win64.zip   the same files in one folder, to unpack and run anywhere
# Usage: installer/package.sh BUILD_DIR OUT_DIR
# The version is the one the build was configured with (the CMake project version). The
# same inputs give the same archive: file times are fixed to the last commit's time.
# shellcheck disable=SC2016  # $INSTDIR in single quotes is NSIS's variable, not ours
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if (($# != 2)); then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")

version_header=$build/generated/kavri_version.h
version=$(sed -n 's/^#define KAVRI_VERSION_STRING "\(.*\)"$/\1/p' "$version_header" 2>/dev/null || true)
if [[ -z "$version" ]]; then
  echo "package: no version in $version_header (configure the mingw preset first)" >&2
  exit 1
fi
exe=$build/src/win/kavri.exe
[[ -f "$exe" ]] || { echo "package: missing $exe (build the kavri target first)" >&2; exit 1; }

name=kavri-$version-win64
work=$(mktemp -d "$out/.package.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/$name

# ---- stage exactly what is shipped
mkdir -p "$stage/data"
x86_64-w64-mingw32-strip -o "$stage/kavri.exe" "$exe"
# Only the data files the repository holds, never a stray local file (outside a git checkout,
# every file of data/).
data_files() {
  if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$root" ls-files -z -- data
  else
    (cd "$root" && find data -type f -print0)
  fi
}
data_files | while IFS= read -r -d '' file; do
  mkdir -p "$stage/$(dirname "$file")"
  cp "$root/$file" "$stage/$file"
done
[[ -f "$stage/data/dict_sys.txt" && -f "$stage/data/kavri.img" && -f "$stage/data/NOTICE.md" && -d "$stage/data/licenses" ]] ||
  { echo "package: data/ is incomplete" >&2; exit 1; }
sed "s/@VERSION@/$version/" "$root/installer/NOTICE.txt" | sed 's/$/\r/' >"$stage/NOTICE.txt"

epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1700000000)
find "$stage" -exec touch -h -d "@$epoch" {} +

# ---- the install list, as File commands and the matching Delete / RMDir commands
# ($INSTDIR in them is NSIS's own variable.)
winpath() { printf '%s' "${1//\//\\}"; }
(
  cd "$stage"
  {
    find . -type d | sort | while read -r dir; do
      dir=${dir#.}
      printf 'SetOutPath "$INSTDIR%s"\n' "$(winpath "$dir")"
      find ".$dir" -maxdepth 1 -type f | sort | while read -r file; do
        printf 'File "%s"\n' "$stage/${file#./}"
      done
    done
  } >"$work/install_files.nsh"
  {
    find . -type f | sort | while read -r file; do
      printf 'Delete "$INSTDIR\\%s"\n' "$(winpath "${file#./}")"
    done
    # Deepest folders first; RMDir removes a folder only when it is empty.
    find . -mindepth 1 -type d | sort -r | while read -r dir; do
      printf 'RMDir "$INSTDIR\\%s"\n' "$(winpath "${dir#./}")"
    done
  } >"$work/uninstall_files.nsh"
)

# ---- installer
setup=$out/kavri-setup-$version.exe
makensis -V2 -NOCD -INPUTCHARSET UTF8 "-DVERSION=$version" "-DSTAGE=$stage" "-DFILES=$work" \
  "-DOUTFILE=$setup" "$root/installer/kavri.nsi" >"$work/makensis.log" 2>&1 ||
  { cat "$work/makensis.log" >&2; echo "package: makensis failed" >&2; exit 1; }

# ---- archive
zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$work" && find "$name" | LC_ALL=C sort | zip -q -X -D "$zip_file" -@)

echo "$setup"
echo "$zip_file"
