# Sourced by the checks of the program in git: a temporary folder as the home
# of a git of its own (no settings of the user's or the system's), removed at
# the end, `fail`, and the program's folder first on PATH, so that recipes
# call vormflip by name, as on a machine where it is installed. Skips (77)
# without git. Uses $program; sets $work.
command -v git >/dev/null || { echo "skipped: git is not installed (scripts/setup installs it)" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-git-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
PATH="$(cd "$(dirname "$program")" && pwd):$PATH"
export PATH HOME=$work GIT_CONFIG_GLOBAL=$work/gitconfig GIT_CONFIG_NOSYSTEM=1
git config --global user.name Tester
git config --global user.email tester@example.com
git config --global init.defaultBranch main
git config --global advice.detachedHead false
