#!/usr/bin/env bash
# The command-line mode of the Windows program on a console: Wine gives a
# program started on a terminal a console, here a pseudo-terminal of
# script(1). The result lines come in colour (virtual-terminal sequences the
# console takes), none with NO_COLOR; a name beyond ASCII shows as itself.
# The same through vormflip.com, which also hands on its standard input and
# its exit status.
#   console_check_wine.sh WINE_RUN PREFIX VORMFLIP.EXE VORMFLIP.COM FORM.dfm
set -euo pipefail
wine_run=("$1" "$2")
exe=$3 com=$4 form=$5
if ! command -v script >/dev/null 2>&1; then
  echo "skipped: script(1) is not installed" >&2
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-console-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
cp "$form" "$work/Main.dfm"
cp "$form" "$work/$(printf '\xc3\xa9t\xc3\xa9.dfm')"

# The program on a terminal (its lines, then the summary that a terminal
# gets); what the terminal received, with Wine's own
# cursor sequences and the terminal's CR LF line ends taken out.
on_console() {  # PROGRAM ENVIRONMENT...
  local program=$1
  shift
  (cd "$work" && env "$@" LC_ALL=C.UTF-8 script -qec \
    "$(printf '%q ' "${wine_run[@]}" "$program" --batch Main.dfm "$(printf '\xc3\xa9t\xc3\xa9.dfm')" none.dfm)" \
    /dev/null </dev/null || true) | sed -e $'s/\x1b\\[?25[lh]//g' -e $'s/\r//g'
}

for program in "$exe" "$com"; do
  coloured=$(on_console "$program")
  expected=$'Main.dfm: \e[32mconversie geslaagd.\e[0m\n\xc3\xa9t\xc3\xa9.dfm: \e[32mconversie geslaagd.\e[0m\nnone.dfm: conversie \e[31mniet\e[0m geslaagd (\e[31mBestand niet gevonden\e[0m).\nvormflip: 2 converted, 0 skipped, 1 failed'
  [ "$coloured" = "$expected" ] || fail "$program on the console: $(printf '%q' "$coloured")"
  plain=$(on_console "$program" NO_COLOR=1)
  expected=$'Main.dfm: conversie geslaagd.\n\xc3\xa9t\xc3\xa9.dfm: conversie geslaagd.\nnone.dfm: conversie niet geslaagd (Bestand niet gevonden).\nvormflip: 2 converted, 0 skipped, 1 failed'
  [ "$plain" = "$expected" ] || fail "$program with NO_COLOR: $(printf '%q' "$plain")"
done

status=0
"${wine_run[@]}" "$com" --batch "$work/none.dfm" >/dev/null || status=$?
[ "$status" = 1 ] || fail "vormflip.com ended with $status for a failed file"
"${wine_run[@]}" "$com" --to-text - <"$form" >"$work/piped.txt" || fail "vormflip.com --to-text -"
"${wine_run[@]}" "$com" --to-dfm - <"$work/piped.txt" | cmp -s - "$form" ||
  fail "vormflip.com --to-dfm - does not give the form back"
# vormflip.com alone, without the program it starts: a failure of its own,
# with the system's reason.
mkdir "$work/alone"
cp "$com" "$work/alone/vormflip.com"
status=0
message=$("${wine_run[@]}" "$work/alone/vormflip.com" --batch "$work/Main.dfm" 2>&1 >/dev/null) || status=$?
[ "$status" = 2 ] || fail "vormflip.com without vormflip.exe ended with $status"
[[ "$message" == "vormflip: cannot start vormflip.exe beside it ("?*")"* ]] ||
  fail "vormflip.com without vormflip.exe said $(printf '%q' "$message")"
echo "console check under Wine passed"
