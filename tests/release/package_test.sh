#!/usr/bin/env bash
# The package holds what ships and nothing else: the plug-in without debug
# sections but with a debug link, its debug file, the installation note,
# the record's template, and SHA256SUMS that sha256sum accepts for each of
# them; the texts have Windows line ends.
#   package_test.sh UNPACKED-FOLDER OBJDUMP
set -euo pipefail
cd "$1"
objdump=$2
faults=()
expected="INSTALL.txt SHA256SUMS vektoma.reg vtdrx.dll vtdrx.dll.debug"
summed="${expected/SHA256SUMS /} "
found=$(find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$found" = "$expected" ] || faults+=("the package holds: $found")
sections=$("$objdump" -h vtdrx.dll)
grep -q ' \.debug_' <<<"$sections" && faults+=("vtdrx.dll has debug sections")
grep -q ' \.gnu_debuglink ' <<<"$sections" || faults+=("vtdrx.dll has no debug link")
grep -q ' \.debug_info ' < <("$objdump" -h vtdrx.dll.debug) || faults+=("vtdrx.dll.debug has no .debug_info")
sha256sum --quiet -c SHA256SUMS || faults+=("SHA256SUMS does not match")
[ "$(cut -d' ' -f3 SHA256SUMS | tr '\n' ' ')" = "$summed" ] ||
  faults+=("SHA256SUMS names: $(cut -d' ' -f3 SHA256SUMS | tr '\n' ' ')")
for text in INSTALL.txt vektoma.reg; do
  [ "$(grep -c $'\r$' "$text")" = "$(wc -l <"$text")" ] || faults+=("$text has lines without CR LF")
done
grep -q '^\[HKEY_LOCAL_MACHINE\\Software\\Vektoma\\Bricscad_v10\\Vektoma\]' vektoma.reg ||
  faults+=("vektoma.reg has not the record's key")
if [ ${#faults[@]} -gt 0 ]; then
  printf '%s\n' "${faults[@]}" >&2
  exit 1
fi
echo "the package holds $expected"
