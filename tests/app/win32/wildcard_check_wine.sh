#!/usr/bin/env bash
# Wildcards typed at Windows' command prompt: cmd hands "*.dfm" to the program
# as it is, and the program expands "*" and "?" in a path's last part itself,
# sorted, letters in either case; a pattern that matches nothing is reported
# as not found, and a wildcard in a folder part is left as it is. Through cmd
# under Wine, with vormflip.com and vormflip.exe copied into the folder.
#   wildcard_check_wine.sh WINE_RUN PREFIX VORMFLIP.EXE VORMFLIP.COM FORM.dfm
set -euo pipefail
wine_run=("$1" "$2")
exe=$3 com=$4 form=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-wildcard-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
cp "$exe" "$com" "$work/"
mkdir "$work/sub"
for name in b.dfm A.DFM Main.dfm.txt Other.txt sub/Inner.dfm; do cp "$form" "$work/$name"; done

# cmd's own line, in the folder; the lines without the CRs of the console.
at_prompt() {
  (cd "$work" && "${wine_run[@]}" cmd /c "$1" </dev/null 2>&1 || true) | tr -d '\r'
}
got=$(at_prompt 'vormflip.com --batch *.dfm ?.dfm none*.dfm sub\*.dfm s*\Inner.dfm')
expected="A.DFM: conversie geslaagd.
b.dfm: conversie geslaagd.
A.DFM: conversie geslaagd.
b.dfm: conversie geslaagd.
none*.dfm: conversie niet geslaagd (Bestand niet gevonden).
sub\\Inner.dfm: conversie geslaagd.
s*\\Inner.dfm: conversie niet geslaagd (Bestand niet gevonden)."
[ "$got" = "$expected" ] || fail "the lines: $got"
for output in A.DFM.txt b.dfm.txt sub/Inner.dfm.txt; do
  [ -f "$work/$output" ] || fail "no $output"
done
[ ! -e "$work/Main.dfm.txt.txt" ] || fail "*.dfm took Main.dfm.txt"
status=$(at_prompt 'vormflip.com --batch none*.dfm >nul || echo failed')
[ "$status" = "failed" ] || fail "a pattern without a match: $status"

# The same pattern with --to-text --check, folders walked by -r beside it.
got=$(at_prompt 'vormflip.com --check -r ?.dfm sub')
expected="A.DFM: controle niet geslaagd (binair formulier, hoort tekst te zijn).
b.dfm: controle niet geslaagd (binair formulier, hoort tekst te zijn).
sub\\Inner.dfm: controle niet geslaagd (binair formulier, hoort tekst te zijn)."
[ "$got" = "$expected" ] || fail "--check: $got"
echo "wildcard check under Wine passed"
