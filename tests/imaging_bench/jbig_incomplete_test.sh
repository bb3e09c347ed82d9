#!/usr/bin/env bash
# imaging_bench jbig on a whole JBIG1 stream writes its PBM and exits 0; on the same stream cut short
# (down to a header with one byte of data) it exits non-zero, says the image is incomplete and writes
# no PBM.
set -euo pipefail
bench=$1 pbmtojbg=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# 64 x 40 pixels of a fixed pattern, in stripes of 8 lines.
{
  printf 'P4\n64 40\n'
  for ((i = 0; i < 320; i++)); do printf "\\x$(printf %02x $(((i * 37 + i / 8) % 256)))"; done
} >"$dir/page.pbm"
"$pbmtojbg" -q -s 8 "$dir/page.pbm" "$dir/page.jbg"

"$bench" jbig "$dir/page.jbg" --out "$dir/whole.pbm"
cmp "$dir/page.pbm" "$dir/whole.pbm"

size=$(stat -c %s "$dir/page.jbg")
failed=0
for keep in 21 $((size / 2)) $((size - 3)); do
  head -c "$keep" "$dir/page.jbg" >"$dir/cut.jbg"
  rm -f "$dir/cut.pbm"
  if "$bench" jbig "$dir/cut.jbg" --out "$dir/cut.pbm" 2>"$dir/err"; then
    echo "FAIL: a stream cut to $keep of $size bytes exited 0"
    failed=1
  elif ! grep -q 'is incomplete' "$dir/err"; then
    echo "FAIL: cut to $keep bytes: unexpected message: $(cat "$dir/err")"
    failed=1
  elif [ -e "$dir/cut.pbm" ]; then
    echo "FAIL: cut to $keep bytes: a PBM was written"
    failed=1
  fi
done
exit "$failed"
