#!/bin/sh
# Every option a program's --help lists has an entry in its manual page.
#   man_options.sh PROGRAM PAGE
set -eu
program=$1 page=$2
options=$(QT_QPA_PLATFORM=offscreen "$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "$program --help lists no options" >&2; exit 1; }
missing=0
for option in $options; do
  # roff writes each minus as \-
  roff=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
  # An entry is the tag line after .TP; the synopsis names options too.
  if ! grep -A1 '^\.TP' "$page" | grep -q -- "^\.B.* $roff\( \|\"\|$\)"; then
    echo "$page: no entry for $option" >&2
    missing=1
  fi
done
exit $missing
