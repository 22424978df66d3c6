#!/usr/bin/env bash
# Converts two large generated forms both ways and sets the times beside
# plain copies of the same bytes, in one run, as ratios:
#   pictures: about 200 MB, mostly Binary values (picture-like);
#   objects:  about 100 MB of small objects and properties.
# Usage: bench/conversion_bench.sh [WORK_DIR]   (needs about 2.5 GB there)
# Each command runs three times, each after a sync; the best wall time counts.
# Peak memory is the maximum resident set size that GNU time reports.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/vormflip-bench}
build="$here/build-release"

for tool in xxd /usr/bin/time; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ "$(id -u)" = 0 ] || { echo "missing $tool (packages xxd, time)" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xxd time >&2
  fi
done
"$here/scripts/setup" "$build" -DCMAKE_BUILD_TYPE=Release -DVORMFLIP_BUILD_BENCH=ON \
  -DVORMFLIP_BUILD_TESTS=OFF
vormflip="$build/app/vormflip"
mkdir -p "$work"
cd "$work"

# best SECONDS_VAR RSS_VAR COMMAND OUTPUT: runs the command (a shell string)
# three times; the best wall time and the largest peak memory (KB) go to the
# vars. OUTPUT, the file the command writes, is removed before each run, so
# that no run pays for truncating the one before.
best() {
  local -n seconds=$1 rss=$2
  local command=$3 output=$4 run line
  seconds=999999
  rss=0
  for run in 1 2 3; do
    rm -f "$output"
    sync  # earlier writes are on disk, so that none of their writeback is timed here
    line=$( { /usr/bin/time -f '%e %M' sh -c "$command" >/dev/null; } 2>&1 | tail -n 1)
    read -r s m <<<"$line"
    if awk -v a="$s" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then seconds=$s; fi
    if [ "$m" -gt "$rss" ]; then rss=$m; fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", b / 1048576 }'; }

echo "Generating the forms in $work ..."
"$build/bench/makeform" pictures 200 pictures.dfm
"$build/bench/makeform" objects 100 objects.dfm
xxd -p pictures.dfm.payload > payload.hex

declare -A t m
for form in pictures objects; do
  best t[$form.text] m[$form.text] "'$vormflip' --to-text $form.dfm > $form.txt" $form.txt
  best t[$form.cat_text] m[$form.cat_text] "cat $form.txt > $form.copy" $form.copy
  best t[$form.pipe_text] m[$form.pipe_text] "cat $form.txt | cat > $form.copy" $form.copy
  best t[$form.dfm] m[$form.dfm] "'$vormflip' --to-dfm $form.txt > $form.back.dfm" $form.back.dfm
  cmp -s $form.dfm $form.back.dfm || { echo "$form: the text does not convert back to the same file" >&2; exit 1; }
  rm -f $form.copy
done
best t[xxd] m[xxd] "xxd -p pictures.dfm.payload > payload.copy.hex" payload.copy.hex
best t[xxd_r] m[xxd_r] "xxd -r -p payload.hex > payload.copy" payload.copy
rm -f payload.copy payload.copy.hex

echo
echo "Binary to text (output: pictures $(mb pictures.txt) MB, objects $(mb objects.txt) MB)"
printf '%-10s %9s %9s %9s %12s %10s %12s\n' form vormflip "cat >f" "cat|cat" "vs cat >f" "vs cat|cat" "peak MB"
for form in pictures objects; do
  printf '%-10s %8ss %8ss %8ss %11sx %9sx %12s\n' $form "${t[$form.text]}" "${t[$form.cat_text]}" \
    "${t[$form.pipe_text]}" "$(ratio "${t[$form.text]}" "${t[$form.cat_text]}")" \
    "$(ratio "${t[$form.text]}" "${t[$form.pipe_text]}")" "$((m[$form.text] / 1024))"
done
echo "pictures: xxd -p of the same payload ${t[xxd]}s; vormflip is $(ratio "${t[xxd]}" "${t[pictures.text]}")x faster"
echo
echo "Text to binary (input: the texts above; cat copies that input)"
printf '%-10s %9s %9s %9s %12s %10s %12s %12s\n' form vormflip "cat >f" "cat|cat" "vs cat >f" "vs cat|cat" "peak MB" "output MB"
for form in pictures objects; do
  printf '%-10s %8ss %8ss %8ss %11sx %9sx %12s %12s\n' $form "${t[$form.dfm]}" "${t[$form.cat_text]}" \
    "${t[$form.pipe_text]}" "$(ratio "${t[$form.dfm]}" "${t[$form.cat_text]}")" \
    "$(ratio "${t[$form.dfm]}" "${t[$form.pipe_text]}")" "$((m[$form.dfm] / 1024))" "$(mb $form.dfm)"
done
echo "pictures: xxd -r -p of the same hex ${t[xxd_r]}s; vormflip is $(ratio "${t[xxd_r]}" "${t[pictures.dfm]}")x faster"
