#!/usr/bin/env bash
# Turns a crash address as Windows reports it, a module and an offset from
# the module's start, into function, file and line, from the module's debug
# file of the same build:
#   scripts/symbolize.sh [--symbols DIR] MODULE+OFFSET...
# e.g. scripts/symbolize.sh --symbols vektoma-native-1.0.0-win32 vtdrx.dll+0xc0f5
# MODULE is a file name, looked up in DIR (default: the current folder), or
# a path; its debug file is MODULE.debug beside it. OFFSET is hexadecimal,
# with or without 0x. Where the module itself is there too, its debug link
# must name that debug file and its CRC-32, else nothing is read from it.
# Prints "MODULE+OFFSET: FUNCTION at FILE:LINE", then a line for each call
# that the compiler inlined there. Exit status 1 if an offset cannot be
# read, 2 for a usage error.
set -euo pipefail

prefix=i686-w64-mingw32-
dir=.
usage() {
  echo "usage: $0 [--symbols DIR] MODULE+OFFSET..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --symbols) dir=${2:-}; [ -n "$dir" ] || usage; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage

# The CRC-32 that a debug link holds: its last four bytes, read from
# objdump's hexadecimal columns (the 35 characters after the address), not
# from the text beside them. And that of a file: gzip's trailer holds its
# CRC-32, of the same polynomial.
link_crc() {
  "${prefix}objdump" -s -j .gnu_debuglink "$1" 2>/dev/null |
    awk '/^ [0-9a-f]+ / {line = $0; sub(/^ [0-9a-f]+ /, "", line)
                         bytes = substr(line, 1, 35); gsub(/ /, "", bytes); hex = hex bytes}
         END {if (length(hex) >= 8) print substr(hex, length(hex) - 7)}'
}
file_crc() {
  gzip -c <"$1" | tail -c8 | head -c4 | od -An -tx1 | tr -d ' \n'
}

status=0
for arg in "$@"; do
  module=${arg%+*}
  offset=${arg##*+}
  if [ "$module" = "$arg" ] || [ -z "$module" ] || ! [[ "$offset" =~ ^(0[xX])?[0-9a-fA-F]+$ ]]; then
    echo "$arg: not MODULE+OFFSET (offset in hexadecimal)" >&2
    status=1
    continue
  fi
  case "$module" in
    */*) path=$module ;;
    *) path=$dir/$module ;;
  esac
  debug=$path.debug
  if [ ! -f "$debug" ]; then
    echo "$arg: no debug file $debug" >&2
    status=1
    continue
  fi
  if [ -f "$path" ]; then
    want=$(link_crc "$path")
    have=$(file_crc "$debug")
    if [ -z "$want" ]; then
      echo "$arg: $path has no debug link" >&2
      status=1
      continue
    fi
    if [ "$want" != "$have" ]; then
      echo "$arg: $debug is not the debug file of $path (its debug link wants CRC-32 $want, the file has $have)" >&2
      status=1
      continue
    fi
  fi
  header=$("${prefix}objdump" -p "$debug")
  base=$(awk '$1 == "ImageBase" {print $2}' <<<"$header")
  size=$(awk '$1 == "SizeOfImage" {print $2}' <<<"$header")
  rva=$((16#${offset#0[xX]}))
  if [ "$rva" -ge "$((16#$size))" ]; then
    printf '%s: beyond the module (its image is 0x%x bytes)\n' "$arg" "$((16#$size))" >&2
    status=1
    continue
  fi
  address=$(printf '0x%x' "$((16#$base + rva))")
  # addr2line gives the symbol's name as the linker has it; c++filt reads
  # the C++ names. File names are relative to the sources' root.
  lines=$("${prefix}addr2line" -f -i -p -e "$debug" "$address" | c++filt | sed 's# at \./# at #')
  if [[ "$lines" == "?? "* ]]; then
    echo "$arg: no function at this offset" >&2
    status=1
    continue
  fi
  printf '%s: %s\n' "$arg" "$lines"
done
exit $status
