#!/bin/sh
# The library's soname is libsane-vrex.so.1 and it defines exactly the dynamic symbols of the export
# list: the SANE entry points and the two globals, nothing of the framework or the C++ runtime.
# Usage: check-exports.sh LIBRARY READELF EXPORTS_MAP
set -eu
lib=$1 readelf=$2 map=$3

soname=$("$readelf" -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\].*/\1/p')
[ "$soname" = "libsane-vrex.so.1" ] || { echo "soname is '$soname'"; exit 1; }

expected=$(sed -n 's/^ *\([A-Za-z_][A-Za-z_0-9]*\);$/\1/p' "$map" | sort)
# Defined symbols of the dynamic table (section index not UND), without the version nodes.
actual=$("$readelf" --dyn-syms -W "$lib" | awk '$7 != "UND" && $8 != "" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' \
  | sed 's/@.*//' | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "dynamic symbols differ from the export list:"
  echo "$expected" > /tmp/.vrex-expected.$$
  echo "$actual" | diff /tmp/.vrex-expected.$$ - || true
  rm -f /tmp/.vrex-expected.$$
  exit 1
fi
# The entry points are functions, the two globals objects.
for f in sane_vrex_init sane_vrex_read sane_vrex_cancel sane_kestrin_strstatus; do
  "$readelf" --dyn-syms -W "$lib" | awk -v s="$f" '$8 == s && $4 == "FUNC" {found=1} END {exit !found}' \
    || { echo "$f is not an exported function"; exit 1; }
done
for o in authorization_callback BANKNOTE_STATUS_STRING; do
  "$readelf" --dyn-syms -W "$lib" | awk -v s="$o" '$8 == s && $4 == "OBJECT" {found=1} END {exit !found}' \
    || { echo "$o is not an exported object"; exit 1; }
done
echo "exports as listed"
