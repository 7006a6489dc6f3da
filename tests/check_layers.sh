#!/usr/bin/env bash
# Checks that the libraries call only down: no symbol a library needs may be
# defined by a library of its own layer or above, except the document's two
# calls of the filter registries.
#   check_layers.sh LAYER:NAME:ARCHIVE ...   (LAYER 0 is the bottom)
# Prints every crossing and ends with status 1 when there is one.
set -euo pipefail
NM=${NM:-nm}

# The one edge that points up: the document asks the registries for a filter.
allowed() {
  [ "$1" = document ] && [ "$2" = impexp ] &&
    case "$3" in
      'IE_Imp::constructImporter('* | 'IE_Exp::constructExporter('*) return 0 ;;
      *) return 1 ;;
    esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each library's layer, its strong definitions and what it needs from
# outside itself (mangled names: one spelling per symbol).
for arg in "$@"; do
  IFS=: read -r layer name archive <<<"$arg"
  [ -f "$archive" ] || { echo "no archive $archive" >&2; exit 2; }
  echo "$name $layer" >>"$work/layers"
  "$NM" --defined-only "$archive" 2>/dev/null |
    awk 'NF==3 && $2 ~ /^[TDBRGS]$/ {print $3}' | sort -u >"$work/$name.def"
  "$NM" --undefined-only "$archive" 2>/dev/null | awk '$1=="U" {print $2}' | sort -u |
    comm -23 - "$work/$name.def" >"$work/$name.need"
done

crossings=0
while read -r user userLayer; do
  while read -r owner ownerLayer; do
    [ "$owner" = "$user" ] && continue
    [ "$ownerLayer" -lt "$userLayer" ] && continue
    while read -r symbol; do
      [ -n "$symbol" ] || continue
      shown=$(echo "$symbol" | c++filt)
      allowed "$user" "$owner" "$shown" && continue
      echo "$user -> $owner: $shown"
      crossings=$((crossings + 1))
    done < <(comm -12 "$work/$user.need" "$work/$owner.def")
  done <"$work/layers"
done <"$work/layers"

if [ "$crossings" -gt 0 ]; then
  echo "$crossings call(s) from a library to one of its own layer or above" >&2
  exit 1
fi
echo "every call points down ($# libraries)"
