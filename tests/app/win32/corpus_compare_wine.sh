#!/usr/bin/env bash
# The whole shared corpus converted by the Windows program under Wine and by
# the Linux program, each in a copy of its own, with the same relative paths:
# every log line, every exit status and every output byte must be the same.
# The text forms, kept as .dfm in the corpus, are named .txt in the copies.
# Then every output is converted back, again by both, and compared again.
#   corpus_compare_wine.sh WINE_RUN PREFIX VORMFLIP.EXE LINUX_VORMFLIP CORPUS_DIR
set -euo pipefail
wine_run=("$1" "$2")
windows_program=$3 linux_program=$4 corpus=$5
if [ ! -d "$corpus/binary" ]; then
  echo "skipped: corpus not found at $corpus (set VORMFLIP_CORPUS_DIR)" >&2
  exit 77
fi
if [ ! -x "$linux_program" ]; then
  echo "skipped: no Linux program at $linux_program (set VORMFLIP_LINUX_BUILD_DIR)" >&2
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-corpus-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

for side in linux windows; do
  mkdir -p "$work/$side"
  cp -r "$corpus/binary" "$corpus/text" "$corpus/damaged" "$work/$side/"
  for file in "$work/$side"/text/*.dfm; do mv "$file" "${file%.dfm}.txt"; done
done

# Converts the files of one round in both copies, in batches that keep the
# Windows command line well under its 32767 characters.
round() {  # NAME FILES...
  local name=$1
  shift
  local batch=()
  local count=0
  : >"$work/$name.linux" && : >"$work/$name.windows"
  flush() {
    ((${#batch[@]})) || return 0
    local status=0
    (cd "$work/linux" && "$linux_program" --batch -- "${batch[@]}") >>"$work/$name.linux" ||
      status=$?
    echo "status $status" >>"$work/$name.linux"
    status=0
    (cd "$work/windows" && "${wine_run[@]}" "$windows_program" --batch -- "${batch[@]}") \
      >>"$work/$name.windows" || status=$?
    echo "status $status" >>"$work/$name.windows"
    batch=()
  }
  for file in "$@"; do
    batch+=("$file")
    count=$((count + 1))
    ((${#batch[@]} < 60)) || flush
  done
  flush
  cmp -s "$work/$name.linux" "$work/$name.windows" ||
    fail "the log lines of the $name round differ: $(diff "$work/$name.linux" "$work/$name.windows" | head -20)"
  diff -r "$work/linux" "$work/windows" >"$work/$name.diff" ||
    fail "the outputs of the $name round differ: $(head -20 "$work/$name.diff")"
  echo "$name round: $count files, $(grep -c ': conversie geslaagd\.$' "$work/$name.linux") converted, the same on both"
}

mapfile -t inputs < <(cd "$work/linux" && find binary text damaged -type f | sort)
round corpus "${inputs[@]}"
mapfile -t outputs < <(cd "$work/linux" && find binary text damaged -type f \( -name '*.dfm.txt' -o -name '*.txt.dfm' \) | sort)
round back "${outputs[@]}"
echo "corpus comparison passed"
