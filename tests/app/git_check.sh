#!/usr/bin/env bash
# vormflip in git, set up as the README and the manual page say, in temporary
# repositories:
# - the diff text conversion: binary forms read as text in `git log -p`; a
#   damaged form in the history shows where it stopped and the history goes
#   on; the converted texts are cached; cr-at-eol keeps the CRs unmarked;
# - the filter: binary forms in the work tree, their text in the repository; a
#   commit from before the filter still checks out; a fresh checkout gives back
#   the same bytes and a clean status; two branches that change one form each
#   merge without a conflict into a binary form with both changes.
#   git_check.sh VORMFLIP FORM_TEXT FORM_RESOURCE
# FORM_RESOURCE is the form resource file of the text form FORM_TEXT.
set -euo pipefail
program=$1 form_text=$2 form_resource=$3
source "$(dirname "$0")/git_sandbox.sh"

# FILE with the root's property NAME set to VALUE, kept binary.
set_property() {
  vormflip --to-text "$1" | sed "s/^  $2 = .*\r\$/  $2 = $3\r/" | vormflip --to-dfm - >"$1.new"
  mv "$1.new" "$1"
}

is_binary_form() { [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = ff0a00 ]; }

# --- The diff text conversion, on a repository that keeps binary forms ---
git init -q "$work/history"
cd "$work/history"
echo '*.dfm diff=dfm' >>.gitattributes
git config diff.dfm.textconv "vormflip --textconv"
git config diff.dfm.cachetextconv true
git config core.whitespace cr-at-eol
cp "$form_resource" Main.dfm
git add . && git commit -q -m "Main form"
set_property Main.dfm Left 300
git commit -q -am "Main form to the right"
head -c 40 "$form_resource" >Broken.dfm
git add Broken.dfm && git commit -q -m "A damaged form"
set_property Main.dfm Top 120
git commit -q -am "Main form lower"

log=$(git log -p) || fail "git log -p failed"
for line in $'-  Left = 263\r' $'+  Left = 300\r' $'-  Top = 98\r' $'+  Top = 120\r' \
  $'+  Left = \r' $'+vormflip: the conversion stopped here: at byte 40: Stream read error\r'; do
  grep -qxF -- "$line" <<<"$log" || fail "git log -p lacks the line '$line'"
done
[ -n "$(git for-each-ref refs/notes/textconv/dfm)" ] || fail "the texts were not cached"
# The CRs of the text form are no whitespace errors, so the pager marks no line.
red_background=$'\e[41m'
# Taken whole first: grep -q stops at the first match, and git, cut off by
# it, would fail the pipe.
coloured=$(git log -p --color=always -- Main.dfm)
grep -qF "$red_background" <<<"$coloured" && fail "marked whitespace with cr-at-eol"
coloured=$(git -c core.whitespace= log -p --color=always -- Main.dfm)
grep -qF "$red_background" <<<"$coloured" ||
  fail "no marks without cr-at-eol: the check above proves nothing"

# --- The filter: text in the repository, binary forms in the work tree ---
git init -q "$work/origin"
cd "$work/origin"
cp "$form_resource" Old.dfm
git add Old.dfm && git commit -q -m "A form from before the filter"
git config --global filter.dfm.clean "vormflip --exact-numbers --to-text -"
git config --global filter.dfm.smudge "vormflip --exact-numbers --encoding classic --to-dfm -"
git config --global filter.dfm.required true
git config --global diff.dfm.textconv "vormflip --textconv"
git config --global core.whitespace cr-at-eol
echo '*.dfm filter=dfm diff=dfm' >.gitattributes
cp "$form_resource" Main.dfm
git add .gitattributes Main.dfm && git commit -q -m "The filter, and the main form"
cmp -s <(git cat-file blob HEAD:Main.dfm) "$form_text" || fail "Main.dfm is not stored as its text"
cmp -s <(git cat-file blob HEAD:Old.dfm) "$form_resource" || fail "Old.dfm changed in the repository"

# A commit whose form is still stored binary checks out through the filter.
git clone -q "$work/origin" "$work/before" || fail "the clone with a binary form stored failed"
cmp -s "$work/before/Old.dfm" "$form_resource" || fail "Old.dfm did not check out the same"
cmp -s "$work/before/Main.dfm" "$form_resource" || fail "Main.dfm did not check out the same"

# Stored as text from now on.
git add --renormalize . && git commit -q -m "Forms as text"
cmp -s <(git cat-file blob HEAD:Old.dfm) "$form_text" || fail "Old.dfm is not stored as text"

git clone -q "$work/origin" "$work/clone"
cd "$work/clone"
for form in Main.dfm Old.dfm; do
  cmp -s "$form" "$form_resource" || fail "$form did not check out the same"
done
[ -z "$(git status --porcelain)" ] || fail "status after the checkout: $(git status --porcelain)"

# Two branches, one property each, merged.
git switch -q -c left
set_property Main.dfm Left 300
git commit -q -am "Main form to the right"
git switch -q main
set_property Main.dfm ClientWidth 200
git commit -q -am "Main form wider"
git merge -q --no-edit left || fail "the merge did not go through"
is_binary_form Main.dfm || fail "the merged Main.dfm is not a form resource file"
sed $'s/^  Left = 263\r$/  Left = 300\r/; s/^  ClientWidth = 179\r$/  ClientWidth = 200\r/' \
  "$form_text" >"$work/both.txt"
cmp -s <(vormflip --to-text Main.dfm) "$work/both.txt" || fail "the merged form lacks a change"
cmp -s <(git cat-file blob HEAD:Main.dfm) "$work/both.txt" || fail "the merge is not stored as text"
[ -z "$(git status --porcelain)" ] || fail "status after the merge: $(git status --porcelain)"

log=$(git log -p -- Main.dfm)
for line in $'-  Left = 263\r' $'+  Left = 300\r' $'-  ClientWidth = 179\r' $'+  ClientWidth = 200\r'; do
  grep -qxF -- "$line" <<<"$log" || fail "git log -p lacks the line '$line'"
done
echo "git check passed"
