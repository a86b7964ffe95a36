#!/bin/sh
# beam.exe must need no DLL beyond the system's.
objdump="$1"; exe="$2"
allowed="KERNEL32.dll USER32.dll GDI32.dll gdiplus.dll ole32.dll OLEAUT32.dll SHELL32.dll COMDLG32.dll ADVAPI32.dll msvcrt.dll"
status=0
for dll in $("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
  ok=0
  for a in $allowed; do
    [ "$(echo "$dll" | tr A-Z a-z)" = "$(echo "$a" | tr A-Z a-z)" ] && ok=1
  done
  if [ $ok = 1 ]; then echo "system: $dll"; else echo "NOT A SYSTEM DLL: $dll"; status=1; fi
done
exit $status
