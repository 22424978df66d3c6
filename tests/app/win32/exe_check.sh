#!/usr/bin/env bash
# vormflip.exe as it is shipped: a windowed program (so that Explorer opens no
# console window for it), which needs no DLL beside it: every DLL it imports
# comes with Windows.
#   exe_check.sh OBJDUMP VORMFLIP.EXE
set -euo pipefail
objdump=$1 program=$2
headers=$("$objdump" -p "$program")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || {
  echo "FAILED: not a windowed program: $(grep Subsystem <<<"$headers")" >&2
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
[ "$status" = 0 ] && echo "a windowed program; imports only: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | paste -sd' ')"
exit "$status"
