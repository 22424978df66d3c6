#!/usr/bin/env bash
# The installed tree, as a user's `cmake --install` lays it out in a staging
# prefix: every file in its place, the desktop entry and the file type valid
# for the desktop's own tools, the manual page and the bash completion naming
# every option, and the staged program working on its own, in the
# command-line mode and as the desktop utility (offscreen).
#   install_check.sh STAGE PROBE SOURCE_DIR
# The install folders come from the environment: BINDIR, LIBEXECDIR, LIBDIR,
# INCLUDEDIR, DATADIR, MANDIR (as GNUInstallDirs set them).
set -euo pipefail
stage=$1 probe=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vormflip-install-XXXXXX")
desktop_pid=
cleanup() {
  [ -z "$desktop_pid" ] || kill "$desktop_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

program=$stage/$BINDIR/vormflip
desktop_program=$stage/$LIBEXECDIR/vormflip/vormflip-desktop
share=$stage/$DATADIR
for file in "$program" "$desktop_program" "$stage/$MANDIR/man1/vormflip.1" \
  "$share/bash-completion/completions/vormflip" "$share/applications/vormflip.desktop" \
  "$share/mime/packages/vormflip.xml" "$share/icons/hicolor/scalable/apps/vormflip.svg" \
  "$stage/$LIBDIR/libformfile.a" "$stage/$LIBDIR/cmake/formfile/formfileConfig.cmake" \
  "$stage/$LIBDIR/cmake/formfile/formfileConfigVersion.cmake"; do
  [ -f "$file" ] || fail "not installed: $file"
done
[ -x "$program" ] && [ -x "$desktop_program" ] || fail "the programs are not executable"
# The library's public headers, and nothing private.
diff -r "$source/formfile/include/formfile" "$stage/$INCLUDEDIR/formfile" ||
  fail "installed headers differ from the public ones"
[ "$(ls "$stage/$INCLUDEDIR")" = formfile ] || fail "more than formfile/ under include"

# The desktop entry: valid, and it hands the files to the program.
entry=$share/applications/vormflip.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=vormflip %F' "$entry" || fail "the entry does not pass its files"
grep -qx 'Icon=vormflip' "$entry" || fail "the entry's icon"
grep -q '^MimeType=.*application/x-delphi-form;' "$entry" || fail "the entry's file types"

# The file type: the desktop's database builds from the staged tree without a
# word. Then, merged with the system's types as an installed package is, it
# knows a form resource file by its name and by its first bytes (JPEG XL's
# start with FF 0A too).
report=$(XDG_DATA_DIRS="$share" update-mime-database "$share/mime" 2>&1) ||
  fail "update-mime-database: $report"
[ -z "$report" ] || fail "update-mime-database: $report"
grep -qx application/x-delphi-form "$share/mime/types" || fail "the staged database lacks the type"
mkdir -p "$work/share/mime/packages" "$work/home"
cp /usr/share/mime/packages/*.xml "$share/mime/packages/vormflip.xml" "$work/share/mime/packages/"
XDG_DATA_DIRS="$work/share" update-mime-database "$work/share/mime"
cp "$source/examples/MainForm.dfm" "$work/Main.dfm"
cp "$source/examples/MainForm.dfm" "$work/renamed.bin"
printf 'object A: TA\r\nend\r\n' >"$work/other.bin"
for row in "Main.dfm application/x-delphi-form" "renamed.bin application/x-delphi-form" \
  "other.bin text/plain"; do
  set -- $row
  type=$(XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$work/share" "$probe" mimetype "$work/$1")
  [ "$type" = "$2" ] || fail "$1 is $type, not $2"
done

# Every option of the program is in the manual page and the completion, and
# the page has nothing that its formatter warns about.
mapfile -t options < <("$program" --help | grep -o -- '--[a-z-]*' | grep -vx -- -- | sort -u)
((${#options[@]} >= 5)) || fail "options in --help: ${options[*]}"
report=$(LC_ALL=C.UTF-8 groff -man -ww -z "$stage/$MANDIR/man1/vormflip.1" 2>&1)
[ -z "$report" ] || fail "groff: $report"
page=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$stage/$MANDIR/man1/vormflip.1" 2>/dev/null)
completed=$(cd "$work" && bash -c 'shopt -s extglob; source "$1"
  COMP_WORDS=(vormflip --); COMP_CWORD=1; _vormflip; printf "%s\n" "${COMPREPLY[@]}"' _ \
  "$share/bash-completion/completions/vormflip")
for option in "${options[@]}"; do
  grep -q -- "$option" <<<"$page" || fail "the manual page does not name $option"
  grep -qx -- "$option" <<<"$completed" || fail "the completion does not offer $option"
done
# After --batch it offers the form files, and no other, and the folders.
mkdir -p "$work/complete/Forms"
touch "$work/complete/Main.dfm" "$work/complete/About.TXT" "$work/complete/Notes.bak"
completed=$(cd "$work/complete" && bash -c 'shopt -s extglob; source "$1"
  COMP_WORDS=(vormflip --batch ""); COMP_CWORD=2; _vormflip; printf "%s\n" "${COMPREPLY[@]}"' _ \
  "$share/bash-completion/completions/vormflip" | sort | paste -sd' ')
[ "$completed" = "About.TXT Forms Main.dfm" ] || fail "completion after --batch: $completed"

# The staged program on its own: the command-line mode ...
out=$(cd "$work" && "$program" --batch Main.dfm)
[ "$out" = "Main.dfm: conversie geslaagd." ] || fail "--batch: $out"

# ... and the desktop utility, which it finds in its installed place. Started
# offscreen with a form, it converts it before its window first shows; it is
# the staged desktop program that runs, and it runs until it is ended.
cp "$work/Main.dfm" "$work/Desk.dfm"
(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" exec "$program" Desk.dfm \
  2>"$work/desktop.log") &
desktop_pid=$!
for _ in $(seq 400); do
  cmp -s "$work/Desk.dfm.txt" "$work/Main.dfm.txt" && break
  kill -0 "$desktop_pid" 2>/dev/null || break
  sleep 0.05
done
cmp -s "$work/Desk.dfm.txt" "$work/Main.dfm.txt" ||
  fail "the desktop utility did not convert Desk.dfm: $(cat "$work/desktop.log")"
running=$(readlink "/proc/$desktop_pid/exe") || fail "the desktop utility ended: $(cat "$work/desktop.log")"
[ "$running" = "$(readlink -f "$desktop_program")" ] || fail "the running program is $running"
kill "$desktop_pid"
wait "$desktop_pid" 2>/dev/null || true
desktop_pid=
echo "install check passed"
