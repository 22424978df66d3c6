#!/usr/bin/env bash
# The installer under Wine, in the build's own Wine prefix, as a user meets it.
# First the package's tables, where a mistake would install under Wine all the
# same. Then `msiexec /i ... /qn`: the files in Program Files, what it added to
# the registry (the keys of Explorer's verb on .dfm files, the Send To
# component's value, PATH, and the installer's own records, nothing else),
# the Start menu and Send To shortcuts, the verb's command line run as
# Explorer runs it (several files, one start: both lines in the log, both
# outputs), Send To the same way with text forms, and a new console that
# finds `vormflip` on PATH. A newer version replaces it, and the older one is
# refused after that. Last, `msiexec /x` leaves the prefix's files and
# registry as they were before the install.
#   msi_check_wine.sh WINE_RUN PREFIX PROBE.EXE INSTALLER.msi VERSION SHIPPED_DIR
#                     NEXT.msi NEXT_VERSION FORMS_SOURCE FORMS_BUILT
# SHIPPED_DIR holds the files the installer was built of.
set -euo pipefail
wine_run=("$1" "$2")
prefix=$2 probe_exe=$3 msi=$4 version=$5 shipped=$6 next_msi=$7 next_version=$8
forms_source=$9 forms_built=${10}
session_name=msi
source "$(dirname "$0")/wine_session.sh"
command -v msiinfo >/dev/null 2>&1 || fail "msiinfo (msitools) is not installed"
# What Windows Installer knows Vormflip by, in every version: were it to
# change, a new version would go in beside the old one.
upgrade_code='{091D3028-2CCA-44E9-A434-0F430F33EB1F}'
# Explorer's drop target of programs: the verb starts the program as a drop
# onto it does, with all selected files.
exe_drop_target='{86C86720-42A0-1069-A2E8-08002B30309D}'
folder='C:\Program Files\Vormflip'
verb='HKLM\Software\Classes\SystemFileAssociations\.dfm\shell\Vormflip'
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

windows_path() {
  WINEPREFIX=$prefix WINEDEBUG=-all winepath -w "$1"
}
unix_path() {
  WINEPREFIX=$prefix WINEDEBUG=-all winepath -u "$1"
}
# One value as `reg query` shows it, nothing when the key or the value is not
# there; NAME empty for the key's default value. Wine's reg now and then
# fails or prints nothing for a value that is there (seen once in CI, right
# after an install whose export of the registry held the value), so an empty
# answer is asked again before it counts.
reg_value() {  # KEY NAME
  local lines value attempt
  for attempt in 1 2 3; do
    if [ -z "$2" ]; then
      lines=$("${wine_run[@]}" reg query "$1" /ve 2>/dev/null | tr -d '\r') || lines=
      value=$(sed -n 's/^    (Default)    REG_[A-Z_]*    //p' <<<"$lines")
    else
      lines=$("${wine_run[@]}" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || lines=
      value=$(sed -n "s/^    $2    REG_[A-Z_]*    //p" <<<"$lines")
    fi
    [ -z "$value" ] || break
    [ "$attempt" = 3 ] || sleep 0.5
  done
  printf '%s\n' "$value"
}
msi_property() {  # MSI NAME
  msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"
}
# A property of the installation as the verbose log lists it.
log_property() {  # LOG NAME
  tr -d '\r' <"$work/$1" | sed -n "s/^Property(S): $2 = //p" | tail -n 1
}
run_msiexec() {  # /i|/x MSI LOG
  "${wine_run[@]}" msiexec "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$work/$3")" \
    >/dev/null 2>&1
}
# The prefix as the comparisons see it: every value of the registry as
# KEY<tab>NAME=DATA (a key without values as KEY<tab>), and every file and
# folder under C:. Left out: what the system writes of itself as it runs
# (the count of service starts; the hardware, the devices, their drivers and
# the display, and Wine's temporary settings of the display, which Wine
# writes whenever a display driver starts, as it does for the desktop of the
# installer's service), Windows Installer's own store, there before any
# install on Windows (the keys that hold its records, and its folder; what is
# in them is not left out), and the temporary folders.
snapshot() {  # NAME
  rm -f "$work/$1.reg"
  "${wine_run[@]}" regedit /E "$(windows_path "$work/$1.reg")" >/dev/null 2>&1 ||
    fail "regedit /E"
  iconv -f UTF-16LE -t UTF-8 "$work/$1.reg" | tr -d '\r' | awk '
    /^\[.*\]$/ { if (key != "" && !values) print key "\t"; key = substr($0, 2, length($0) - 2); values = 0; next }
    key == "" || $0 == "" { next }
    { line = $0; while (line ~ /\\$/ && (getline more) > 0) { sub(/\\$/, "", line); sub(/^ +/, "", more); line = line more }
      print key "\t" line; values = 1 }
    END { if (key != "" && !values) print key "\t" }' |
    grep -v -e '^HKEY_LOCAL_MACHINE\\Hardware[\\	]' \
      -e '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\\(Enum\|Hardware Profiles\)[\\	]' \
      -e '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\\(Class\|DeviceClasses\|Video\|ServiceCurrent\)[\\	]' \
      -e '^HKEY_USERS\\[^\\]*\\Software\\Wine\\Temporary System Parameters[\\	]' \
      -e '^HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\(\\Features\|\\Products\|\\UpgradeCodes\)\?	$' \
      -e '^HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\\(UpgradeCodes\|UserData\|UserData\\S-1-5-18\|UserData\\S-1-5-18\\Components\|UserData\\S-1-5-18\\Products\)	$' |
    LC_ALL=C sort >"$work/$1.registry"
  (cd "$prefix/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o \
    ! -path ./windows/Installer -print | LC_ALL=C sort) >"$work/$1.files"
}
# The entries of one snapshot that the other has not, the installer's own
# records (of products, components, features, upgrade codes) left out.
added() {  # FROM TO
  LC_ALL=C comm -13 "$work/$1.registry" "$work/$2.registry" |
    grep -v -e '^HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\(\\\|	\)' \
      -e '^HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\' \
      -e '^HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{' || true
}
# A new console in a folder of its own, where only PATH can lead to vormflip.
console() {
  (cd "$work/console" && "${wine_run[@]}" cmd /c "$@" 2>&1 | tr -d '\r')
}
# A program that the verb or Send To started ends when its main window is
# closed.
close_program() {
  local main
  main=$(probe visible Vormflip)
  [ -z "$main" ] || probe close "$main"
  for _ in $(seq 200); do
    [ -z "$(probe visible Vormflip)" ] && return 0
    sleep 0.05
  done
  fail "the program did not end"
}
# Whatever the check leaves installed is taken away again, so that the prefix
# stays as the other checks expect it.
installed=()
remove_installed() {
  local product
  [ -z "$(probe visible Vormflip 2>/dev/null)" ] || probe close "$(probe visible Vormflip)" || true
  for product in "${installed[@]}"; do
    "${wine_run[@]}" msiexec /x "$product" /qn >/dev/null 2>&1 || true
  done
  cleanup
}
trap remove_installed EXIT

# ------------------------------------------------------------ the package
# A 32-bit template or component would put the files under Program Files
# (x86) and the verb in the 32-bit registry, where 64-bit Explorer does not
# look.
msiinfo suminfo "$msi" | tr -d '\r' | grep -q '^Template: x64;1033$' ||
  fail "not a package for 64-bit Windows: $(msiinfo suminfo "$msi" | grep Template)"
components=()
while IFS=$'\t' read -r component _ _ attributes _; do
  (((attributes & 256) != 0)) || fail "component $component is not a 64-bit one"
  components+=("$component")
done < <(msiinfo export "$msi" Component | tr -d '\r' | tail -n +4 | LC_ALL=C sort)
[ "${components[*]}" = "ConsoleLauncher Documents Program SendTo" ] ||
  fail "the components: ${components[*]}"
for package in "$msi" "$next_msi"; do
  [ "$(msi_property "$package" UpgradeCode)" = "$upgrade_code" ] ||
    fail "$package: upgrade code $(msi_property "$package" UpgradeCode)"
  [ "$(msi_property "$package" ALLUSERS)" = 1 ] || fail "$package: not per machine"
done
[ "$(msi_property "$msi" ProductVersion)" = "$version" ] ||
  fail "product version $(msi_property "$msi" ProductVersion), not $version"
# This version and older ones are removed first (513: up to and with it);
# newer ones only found (2), and then refused by the launch condition.
upgrade=$(msiinfo export "$msi" Upgrade | tr -d '\r' | tail -n +4 | LC_ALL=C sort)
[ "$upgrade" = "$upgrade_code		$version		513		WIX_UPGRADE_DETECTED
$upgrade_code	$version			2		WIX_DOWNGRADE_DETECTED" ] || fail "the upgrade rows: $upgrade"
msiinfo export "$msi" LaunchCondition | grep -q '^NOT WIX_DOWNGRADE_DETECTED	' ||
  fail "no launch condition against a newer version"
# PATH: the folder in front (a system variable, *), set on install (=) and
# taken out on removal (-). Wine takes it out even without the "-".
environment_rows=$(msiinfo export "$msi" Environment | tr -d '\r' | tail -n +4)
[ "$environment_rows" = 'PATH	=-*PATH	[INSTALLDIR];[~]	ConsoleLauncher' ] ||
  fail "the PATH entry: $environment_rows"
echo "package: $(wc -c <"$msi") bytes, version $version, for 64-bit Windows, per machine"

# ------------------------------------------------------------ before
mkdir "$work/console"
cp "$forms_built/mainform.dfm" "$work/console/Main.dfm"
console vormflip --batch Main.dfm >/dev/null || true
[ ! -e "$work/console/Main.dfm.txt" ] ||
  fail "a console finds vormflip before the install (left by a check that was stopped? remove $prefix)"
path_before=$(reg_value "$environment" PATH)
[ -n "$path_before" ] || fail "no PATH in $environment"
# The display of this session starts here, with a first look at its
# windows, not in the middle of the comparisons.
probe visible Vormflip >/dev/null
started=$SECONDS
snapshot before

# ------------------------------------------------------------ install
installed+=("$(msi_property "$msi" ProductCode)")
run_msiexec /i "$msi" install.log || fail "msiexec /i: $(tail -20 "$work/install.log")"
snapshot installed

unix_folder=$(unix_path "$folder")
[ "$(ls "$unix_folder" | paste -sd' ')" = "LICENSE README.md vormflip.com vormflip.exe" ] ||
  fail "in $folder: $(ls "$unix_folder" | paste -sd' ')"
for file in LICENSE README.md vormflip.com vormflip.exe; do
  cmp -s "$unix_folder/$file" "$shipped/$file" || fail "$file is not the one shipped"
done

# The registry: the verb, the Send To component's value and PATH, beside the
# installer's records of the product; nothing taken away or changed but PATH.
changed=$(LC_ALL=C comm -23 "$work/before.registry" "$work/installed.registry" |
  grep -v '^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Environment	"PATH"=' || true)
[ -z "$changed" ] || fail "the install took away or changed: $changed"
keys=$(added before installed | cut -f1 | LC_ALL=C sort -u)
while read -r key; do
  case $key in
    'HKEY_LOCAL_MACHINE\Software\Classes\SystemFileAssociations' | \
      'HKEY_LOCAL_MACHINE\Software\Classes\SystemFileAssociations\.dfm' | \
      'HKEY_LOCAL_MACHINE\Software\Classes\SystemFileAssociations\.dfm\shell' | \
      'HKEY_LOCAL_MACHINE\Software\Classes\SystemFileAssociations\.dfm\shell\Vormflip' | \
      'HKEY_LOCAL_MACHINE\Software\Classes\SystemFileAssociations\.dfm\shell\Vormflip\command' | \
      'HKEY_LOCAL_MACHINE\Software\Classes\SystemFileAssociations\.dfm\shell\Vormflip\DropTarget' | \
      'HKEY_USERS\S-'*'\Software\Vormflip' | \
      'HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager\Environment') ;;
    *) fail "the install added to $key" ;;
  esac
done <<<"$keys"
echo "the install added or changed these keys, besides Windows Installer's records of the product:"
sed 's/^/  /' <<<"$keys"
echo "and these files and folders under C:\:"
LC_ALL=C comm -13 "$work/before.files" "$work/installed.files" | sed 's/^\./  /'

# The verb's keys and values as the registry holds them (in .reg notation):
# its text, its icon, any number of files, the executable drop target, and
# the program as its command.
verb_key="HKEY_LOCAL_MACHINE${verb#HKLM}"
program_reg='C:\\Program Files\\Vormflip\\vormflip.exe'
expected=$(LC_ALL=C sort <<EOF
$verb_key	@="Vormflip"
$verb_key	"Icon"="$program_reg,0"
$verb_key	"MultiSelectModel"="Player"
$verb_key\\DropTarget	"CLSID"="$exe_drop_target"
$verb_key\\command	@="\\"$program_reg\\""
EOF
)
verb_entries=$(grep -F "$verb_key" "$work/installed.registry" || true)
[ "$verb_entries" = "$expected" ] || fail "the verb's keys: $verb_entries"
grep -q -x 'HKEY_USERS\\S-[-0-9]*\\Software\\Vormflip	"SendTo"=dword:00000001' \
  "$work/installed.registry" || fail "no value of the Send To component"
command=$(reg_value "$verb\\command" '')
[ "$command" = "\"$folder\\vormflip.exe\"" ] || fail "the verb's command: $command"
[ "$(reg_value "$environment" PATH)" = "$folder\\;$path_before" ] ||
  fail "PATH after the install: $(reg_value "$environment" PATH)"

# The shortcuts, where the installer's folders are on this system (the Start
# menu of all users on Windows; Wine gives the user's).
for shortcut in ProgramMenuFolder SendToFolder; do
  place=$(log_property install.log "$shortcut")
  [ -n "$place" ] || fail "no $shortcut in the installer's log"
  [ -f "$(unix_path "${place}Vormflip.lnk")" ] || fail "no shortcut ${place}Vormflip.lnk"
  # The target alone: no arguments.
  status=0
  target=$(probe shortcut "${place}Vormflip.lnk") || status=$?
  target=${target//$'\r'/}
  [ "$status" = 0 ] && [ "$target" = "$folder\\vormflip.exe" ] ||
    fail "${place}Vormflip.lnk leads to $(printf '%q' "$target") (the probe ended with $status)"
done
send_to="$(log_property install.log SendToFolder)Vormflip.lnk"

# The verb on two selected forms, one with a space in its name: Explorer's
# drop target starts the command with the files after it, each quoted when
# it holds a space.
cp "$forms_built/mainform.dfm" "$work/Main form.dfm"
cp "$forms_built/ureport.dfm" "$work/Report.dfm"
a=$(windows_path "$work/Main form.dfm")
b=$(windows_path "$work/Report.dfm")
probe run "$command \"$a\" $b" || fail "cannot start $command"
log=$(window_named Resultaten)
expect_log "$log" "$a: conversie geslaagd.
$b: conversie geslaagd.
" "log after the verb"
cmp -s "$work/Main form.dfm.txt" "$forms_source/mainform.txt" || fail "Main form.dfm.txt"
cmp -s "$work/Report.dfm.txt" "$forms_source/ureport.txt" || fail "Report.dfm.txt"
close_program

# Send To with two text forms: a drop onto the shortcut, so its target with
# its arguments (none) and the files.
cp "$forms_source/mainform.txt" "$work/Main.txt"
cp "$forms_source/ureport.txt" "$work/Report form.txt"
a=$(windows_path "$work/Main.txt")
b=$(windows_path "$work/Report form.txt")
target=$(probe shortcut "$send_to" | head -n 1 | tr -d '\r')
probe run "\"$target\" $a \"$b\"" || fail "cannot start $target"
log=$(window_named Resultaten)
expect_log "$log" "$a: conversie geslaagd.
$b: conversie geslaagd.
" "log after Send To"
cmp -s "$work/Main.txt.dfm" "$forms_built/mainform.dfm" || fail "Main.txt.dfm"
cmp -s "$work/Report form.txt.dfm" "$forms_built/ureport.dfm" || fail "Report form.txt.dfm"
close_program

# A new console finds vormflip (vormflip.com, which starts vormflip.exe).
lines=$(console vormflip --batch Main.dfm) || fail "vormflip in a new console: $lines"
[ "$lines" = "Main.dfm: conversie geslaagd." ] || fail "vormflip in a new console: $lines"
cmp -s "$work/console/Main.dfm.txt" "$forms_source/mainform.txt" || fail "console Main.dfm.txt"
rm "$work/console/Main.dfm.txt"

# ------------------------------------------------------------ upgrade
product=$(msi_property "$msi" ProductCode)
next_product=$(msi_property "$next_msi" ProductCode)
installed+=("$next_product")
run_msiexec /i "$next_msi" upgrade.log || fail "msiexec /i the next version: $(tail -20 "$work/upgrade.log")"
[ -z "$(reg_value "$uninstall\\$product" DisplayVersion)" ] || fail "$version was not replaced"
[ "$(reg_value "$uninstall\\$next_product" DisplayVersion)" = "$next_version" ] ||
  fail "$next_version is not installed"
[ "$(reg_value "$environment" PATH)" = "$folder\\;$path_before" ] ||
  fail "PATH after the upgrade: $(reg_value "$environment" PATH)"
[ -f "$unix_folder/vormflip.exe" ] || fail "no vormflip.exe after the upgrade"
if run_msiexec /i "$msi" downgrade.log; then
  fail "$version went in over $next_version"
fi
[ "$(reg_value "$uninstall\\$next_product" DisplayVersion)" = "$next_version" ] ||
  fail "$next_version is gone after the refused older one"
[ -z "$(reg_value "$uninstall\\$product" DisplayVersion)" ] || fail "$version is installed again"

# ------------------------------------------------------------ removal
run_msiexec /x "$next_msi" remove.log || fail "msiexec /x: $(tail -20 "$work/remove.log")"
installed=()
snapshot removed
console vormflip --batch Main.dfm >/dev/null || true
[ ! -e "$work/console/Main.dfm.txt" ] || fail "a console finds vormflip after the removal"
if ! diff "$work/before.files" "$work/removed.files" >"$work/files.diff"; then
  fail "files the removal left or took: $(head -20 "$work/files.diff")"
fi
if ! diff "$work/before.registry" "$work/removed.registry" >"$work/registry.diff"; then
  fail "the registry after the removal: $(head -20 "$work/registry.diff")"
fi
echo "removed: no file and no registry entry differs from before the install"
echo "install, use, upgrade and removal took $((SECONDS - started)) s"
echo "installer check under Wine passed"
