#!/usr/bin/env bash
# The hooks of .pre-commit-hooks.yaml with the real pre-commit framework, in
# temporary repositories and without network: the hook repository is a local
# clone of the hook definitions, the hooks run the vormflip on PATH.
# - vormflip-check stops a commit of a binary form and of a broken text form,
#   and lets text forms through;
# - vormflip-to-text turns a staged binary form into its text form in place
#   (the hook fails once, as pre-commit's hooks that change files do), after
#   which the commit goes through with the text form.
#   precommit_check.sh VORMFLIP HOOKS_FILE FORM_TEXT FORM_RESOURCE
set -euo pipefail
program=$1 hooks=$2 form_text=$3 form_resource=$4
command -v pre-commit >/dev/null ||
  { echo "skipped: pre-commit is not installed (scripts/setup installs it)" >&2; exit 77; }
source "$(dirname "$0")/git_sandbox.sh"
# No network: no proxy that works, and pre-commit's own store in the folder.
export PRE_COMMIT_HOME=$work/cache http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9

# The hook repository: the definitions as they are shipped.
git init -q "$work/hooks"
cp "$hooks" "$work/hooks/.pre-commit-hooks.yaml"
git -C "$work/hooks" add .pre-commit-hooks.yaml
git -C "$work/hooks" commit -qm hooks
rev=$(git -C "$work/hooks" rev-parse HEAD)

project() {  # NAME HOOK_ID: a repository with the hook installed
  git init -q "$work/$1"
  printf 'repos:\n  - repo: %s\n    rev: %s\n    hooks:\n      - id: %s\n' \
    "$work/hooks" "$rev" "$2" >"$work/$1/.pre-commit-config.yaml"
  (cd "$work/$1" && git add .pre-commit-config.yaml && git commit -qm config &&
    pre-commit install >/dev/null) || fail "pre-commit install in $1"
}

# The check: a binary form is refused, named in pre-commit's output.
project check vormflip-check
cd "$work/check"
mkdir -p src/forms
cp "$form_text" src/forms/Text.dfm
cp "$form_resource" src/forms/Binary.dfm
git add src
if git commit -qm forms >"$work/out" 2>&1; then fail "the check let a binary form through"; fi
grep -q 'src/forms/Binary.dfm: controle niet geslaagd (binair formulier, hoort tekst te zijn)' \
  "$work/out" || fail "the check does not name the binary form: $(cat "$work/out")"
grep -q 'Text.dfm' "$work/out" && fail "--quiet names a form in order: $(cat "$work/out")"
# A broken text form is refused too; text forms alone pass.
vormflip --to-text --in-place src/forms/Binary.dfm >/dev/null
printf 'object Form1: TForm1\r\n  Left = )\r\nend\r\n' >src/forms/Broken.dfm
git add src
if git commit -qm forms >"$work/out" 2>&1; then fail "the check let a broken text form through"; fi
grep -q 'src/forms/Broken.dfm: controle niet geslaagd' "$work/out" ||
  fail "the check does not name the broken form: $(cat "$work/out")"
git rm -q --cached src/forms/Broken.dfm
rm src/forms/Broken.dfm
git commit -qm forms >"$work/out" 2>&1 || fail "text forms refused: $(cat "$work/out")"

# In place: the first commit fails with the form converted, the second
# commits its text form.
project convert vormflip-to-text
cd "$work/convert"
cp "$form_resource" Main.dfm
git add Main.dfm
if git commit -qm form >"$work/out" 2>&1; then fail "the hook changed nothing"; fi
cmp -s Main.dfm "$form_text" || fail "the binary form was not turned into its text form"
git add Main.dfm
git commit -qm form >"$work/out" 2>&1 || fail "the text form refused: $(cat "$work/out")"
git show HEAD:Main.dfm | cmp -s - "$form_text" || fail "the commit holds no text form"
echo "pre-commit check passed"
