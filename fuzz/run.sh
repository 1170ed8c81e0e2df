#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer (ASan and UBSan on) and runs
# each for a while. Crashes land in $OUT/crashes; keep each one as a
# regression case in the unit tests of the module it broke.
#
#   fuzz/run.sh [seconds per target, default 120]
#
# Needs the Debian packages clang and libclang-rt-14-dev (or a newer pair).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-120}
OUT=${OUT:-$root/build-fuzz}
CXX=${CXX:-clang++}
mkdir -p "$OUT/crashes" "$OUT/corpus/zip" "$OUT/corpus/multipart"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$root/src"
lib="$root/src/zip_reader.cpp $root/src/multipart.cpp $root/src/inspect.cpp $root/src/paths.cpp
     $root/src/encode.cpp $root/src/platform/spool_posix.cpp $root/src/platform/system_posix.cpp"

$CXX -std=c++20 -I"$root/src" "$root/fuzz/seeds.cpp" -lz -o "$OUT/seeds"
"$OUT/seeds" "$OUT/corpus/zip" "$OUT/corpus/multipart"
for t in zip multipart; do
  # shellcheck disable=SC2086
  $CXX $flags "$root/fuzz/${t}_fuzz.cpp" $lib -lz -o "$OUT/${t}_fuzz"
done
# Spool files of the multipart target go to a folder of their own.
export TMPDIR="$OUT/tmp"
mkdir -p "$TMPDIR"
for t in zip multipart; do
  "$OUT/${t}_fuzz" -max_total_time="$secs" -max_len=8192 -timeout=10 \
    -artifact_prefix="$OUT/crashes/${t}-" "$OUT/corpus/$t"
done
