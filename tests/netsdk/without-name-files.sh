#!/bin/sh
# Runs a test program where /etc has neither hosts nor services, as on a minimal system, in a private
# mount namespace: its private name service must still be set up (VREX_TEST_STRICT turns a skip into
# a failure). Exits 77 (skipped) when no mount namespace can be had and the run is not strict.
# Usage: without-name-files.sh PROGRAM [ARGUMENTS...]
if [ "${1:-}" != --inside ]; then
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "without-name-files: no private mount namespace"
    case "${VREX_TEST_STRICT:-}" in "" | 0) exit 77 ;; *) exit 1 ;; esac
  fi
  exec unshare -m --propagation private sh "$0" --inside "$@"
fi
shift
set -eu
# An overlay of /etc whose upper layer whites out the two files, on a tmpfs of this namespace.
layer=$(mktemp -d /tmp/without-name-files-XXXXXX)
mount -t tmpfs none "$layer"
mkdir "$layer/upper" "$layer/work"
mknod "$layer/upper/hosts" c 0 0
mknod "$layer/upper/services" c 0 0
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$layer/upper,workdir=$layer/work" /etc
umount -l "$layer"
rmdir "$layer"
if [ -e /etc/hosts ] || [ -e /etc/services ]; then
  echo "without-name-files: /etc/hosts or /etc/services still there"
  exit 1
fi
VREX_TEST_STRICT=1 exec "$@"
