#!/usr/bin/env bash
# The form file library as an installed CMake package: the example program is
# configured and built on its own against the staging prefix alone, with the
# compiler and flags of this build, converts a form both ways and lists its
# objects.
#   library_check.sh STAGE SOURCE_DIR CXX_COMPILER "CXX_FLAGS"
set -euo pipefail
stage=$1 source=$2 compiler=$3 flags=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-library-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake -S "$source/examples/library" -B "$work/build" -DCMAKE_PREFIX_PATH="$stage" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "build"; }
convert=$work/build/formconvert

cd "$work"
cp "$source/examples/MainForm.dfm" Main.dfm
"$convert" Main.dfm Main.txt || fail "Main.dfm to text"
"$stage/$BINDIR/vormflip" --to-text Main.dfm >expected.txt
cmp Main.txt expected.txt || fail "the text differs from vormflip's"
"$convert" Main.txt Back.dfm || fail "Main.txt to a form resource file"
cmp Back.dfm Main.dfm || fail "the form resource file does not come back the same"

# The objects through the form reader: the lines that head them in the text.
"$convert" --list Main.dfm >list.txt || fail "--list Main.dfm"
grep -E '^ *(object|inherited) ' expected.txt | tr -d '\r' >expected-list.txt
[ -s expected-list.txt ] || fail "no objects in the text"
cmp list.txt expected-list.txt || fail "the objects listed differ from the text's"
head -c 60 Main.dfm >Cut.dfm
status=0
message=$("$convert" --list Cut.dfm 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] && [ "$message" = "formconvert: Cut.dfm: at byte 60: Stream read error" ] ||
  fail "a cut form listed: $status $message"

# The failure kinds reach the program as the library's exceptions.
status=0
message=$("$convert" missing.dfm out.txt 2>&1) || status=$?
[ "$status" = 1 ] && [ "$message" = "formconvert: Cannot open file missing.dfm" ] ||
  fail "missing input: $status $message"
printf 'object A: TA\r\n  X = )\r\nend\r\n' >Bad.txt
status=0
message=$("$convert" Bad.txt Bad.dfm 2>&1) || status=$?
[ "$status" = 1 ] && [ "$message" = "formconvert: Bad.txt: Invalid property value on line 2" ] ||
  fail "bad text: $status $message"
echo "library check passed"
