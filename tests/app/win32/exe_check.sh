#!/usr/bin/env bash
# A program as it is shipped: of its subsystem ("Windows GUI" for
# vormflip.exe, so that Explorer opens no console window for it; "Windows
# CUI" for vormflip.com, the console's way in), carrying the programs' icon
# (an icon group, resource type 14, which Explorer shows), and needing no DLL
# beside it: every DLL it imports comes with Windows.
#   exe_check.sh OBJDUMP PROGRAM SUBSYSTEM
set -euo pipefail
objdump=$1 program=$2 subsystem=$3
headers=$("$objdump" -p "$program")
grep -q "Subsystem.*($subsystem)" <<<"$headers" || {
  echo "FAILED: not of the subsystem $subsystem: $(grep Subsystem <<<"$headers")" >&2
  exit 1
}
# The resources' first level is their types.
grep -Eq '^[0-9a-f]+   Entry: ID: 0x00000e,' <<<"$headers" || {
  echo "FAILED: no icon among its resources" >&2
  exit 1
}
system_dlls=" ADVAPI32.dll COMCTL32.dll COMDLG32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll OLEAUT32.dll SHELL32.dll USER32.dll "
status=0
while read -r dll; do
  if [[ $system_dlls != *" $dll "* ]]; then
    echo "FAILED: needs $dll, which does not come with Windows" >&2
    status=1
  fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ "$status" = 0 ] && echo "$subsystem; imports only: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | paste -sd' ')"
exit "$status"
