#!/usr/bin/env bash
# scripts/symbolize.sh on the shipped plug-in, as a support engineer reads a
# crash: offsets a few bytes into two exported functions (their addresses
# from the DLL's own export table, as Windows counts them) resolve to the
# function, in its source file, at a line of its body; a debug file of
# another build is refused.
#   symbolize_test.sh PACKAGE-FOLDER SOURCES OTHER-DEBUG-FILE OBJDUMP
set -euo pipefail
package=$1
src=$2
other=$3
objdump=$4
symbolize=$src/scripts/symbolize.sh
faults=0

# The export's address from the table: its name's index gives its ordinal.
export_rva() {
  "$objdump" -p "$package/vtdrx.dll" | awk -v name="$1" '
    /^Export Address Table -- Ordinal Base/ {table = 1; next}
    table && /Export RVA/ {gsub(/[][]/, " "); rva[$1] = $(NF - 2); next}
    /^\[Ordinal\/Name Pointer\] Table/ {names = 1; next}
    names && /^\t\[/ {line = $0; gsub(/[][]/, " ", line); split(line, f, " ");
                       if (f[2] == name) print rva[f[1]]}'
}

# The lines of a function's body in a source file: from the line that
# defines it to the first closing brace at the start of a line.
body_holds() {
  awk -v pattern="$2" -v line="$3" '
    index($0, pattern) && !start {start = NR}
    start && !end && /^}/ {end = NR}
    END {exit !(start && line >= start && line <= end)}' "$src/$1"
}

while IFS='|' read -r export function file pattern; do
  rva=$(export_rva "$export")
  if [ -z "$rva" ]; then
    echo "$export: not in the export table" >&2
    faults=1
    continue
  fi
  crash=$(printf 'vtdrx.dll+0x%x' $((16#$rva + 3)))
  out=$("$symbolize" --symbols "$package" "$crash") || true
  line=${out##*:}
  if [[ "$out" != "$crash: $function at $file:"* ]] || ! body_holds "$file" "$pattern" "$line"; then
    echo "$crash ($export): $out" >&2
    faults=1
  else
    echo "$out"
  fi
done <<'CASES'
acrxEntryPoint|acrxEntryPoint|module/module.cpp|int acrxEntryPoint(
?odrxGetAPIVersion@@YAXAAH000@Z|odrxGetAPIVersion(int&, int&, int&, int&)|module/module.cpp|void odrxGetAPIVersion(
CASES

# Another build's debug file beside the shipped DLL.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$package/vtdrx.dll" "$copy/"
cp "$other" "$copy/vtdrx.dll.debug"
if out=$("$symbolize" --symbols "$copy" vtdrx.dll+0x1000 2>&1) || [[ "$out" != *"is not the debug file of"* ]]; then
  echo "a debug file of another build was read: $out" >&2
  faults=1
fi
exit $faults
