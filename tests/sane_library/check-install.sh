#!/bin/sh
# cmake --install into a DESTDIR puts the library where SANE's dll loader looks (the backend directory
# under sane-backends' libdir), the dll.d entry "vrex" and the man page.
# Usage: check-install.sh CMAKE BUILD_DIR BACKEND_DIR CONFIG_DIR DESTDIR
set -eu
cmake=$1 build=$2 backend_dir=$3 config_dir=$4 dest=$5
rm -rf "$dest"
DESTDIR="$dest" "$cmake" --install "$build" >/dev/null

lib="$dest$backend_dir/libsane-vrex.so.1"
[ -f "$lib" ] || [ -L "$lib" ] || { echo "no $lib"; find "$dest"; exit 1; }
case "$backend_dir" in
  */sane) ;;
  *) echo "backend directory $backend_dir is not SANE's"; exit 1 ;;
esac
entry="$dest$config_dir/dll.d/vrex"
[ -f "$entry" ] || { echo "no $entry"; exit 1; }
grep -v '^#' "$entry" | grep -qx vrex || { echo "$entry does not name vrex"; cat "$entry"; exit 1; }
man=$(find "$dest" -path '*/man5/sane-vrex.5')
[ -n "$man" ] || { echo "no man page"; exit 1; }
grep -q '^\.TH sane\\-vrex 5' "$man" || { echo "man page header"; exit 1; }
grep -q '@' "$man" && { echo "man page has unconfigured fields"; exit 1; }
rm -rf "$dest"
echo "installed as SANE expects"
