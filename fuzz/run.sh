#!/bin/sh
# Builds the fuzz targets with clang's libFuzzer (ASan and UBSan on) and runs
# them all at once, each for the seconds given. Exits non-zero when any target
# crashes or breaks one of its checks; the input that did it is kept in
# $OUT/crashes and its path printed. Keep each one as a regression case in the
# unit tests of the module it broke (and, if useful, in
# fuzz/regressions/<target>/, which is replayed before fuzzing).
#
#   fuzz/run.sh [seconds per target, default 120]     e.g. 10 in the tests, 600 for a real search
#   FUZZ_TARGETS="members encode" fuzz/run.sh 60     only some targets
#   fuzz/run.sh 0                                       build and replay fuzz/regressions only
#
# Needs the Debian packages clang and libclang-rt-14-dev (or a newer pair).
# The corpus grows in $OUT/corpus/<target> from one run to the next.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-120}
OUT=${OUT:-$root/build-fuzz}
CXX=${CXX:-clang++}
targets=${FUZZ_TARGETS:-"zip multipart json_check json_walk members encode target_path entry_name router"}
san="address,undefined"
cflags="-std=c++20 -g -O1 -fno-sanitize-recover=undefined -I$root/src"
# Every source of the product but main, the built-in assets (no_assets.cpp
# stands in) and the HTTP layer, with the POSIX side of the platform: a new
# module, and its endpoint rows, are linked into the router target unasked.
lib=$(cd "$root/src" && ls ./*.cpp platform/*_posix.cpp | sed 's|^\./||; s|\.cpp$||' |
  grep -v -e '_test$' -e '^main$' -e '^assets$' -e '^http_')
mkdir -p "$OUT/obj/platform" "$OUT/crashes" "$OUT/logs" "$OUT/corpus"

# Compiles $1 into $2 unless the object is newer than it and every header.
compile() {
  if [ -f "$2" ] && [ -z "$(find "$1" "$root/src" "$root/fuzz" -name '*.h' -newer "$2" -o -path "$1" -newer "$2")" ]; then
    return 0
  fi
  # shellcheck disable=SC2086
  $CXX $cflags -fsanitize=fuzzer-no-link,$san -c "$1" -o "$2"
}

# The product's sources once, then the targets, all in parallel.
pids=""
for s in $lib; do
  compile "$root/src/$s.cpp" "$OUT/obj/$s.o" &
  pids="$pids $!"
done
compile "$root/fuzz/no_assets.cpp" "$OUT/obj/no_assets.o" &
pids="$pids $!"
for t in $targets; do
  compile "$root/fuzz/${t}_fuzz.cpp" "$OUT/obj/${t}_fuzz.o" &
  pids="$pids $!"
done
$CXX -std=c++20 -I"$root/src" "$root/fuzz/seeds.cpp" -lz -o "$OUT/seeds" &
pids="$pids $!"
failed=0
for p in $pids; do wait "$p" || failed=1; done
[ "$failed" -eq 0 ] || { echo "fuzz: build failed" >&2; exit 1; }
objs=""
for s in $lib; do objs="$objs $OUT/obj/$s.o"; done
for t in $targets; do
  # shellcheck disable=SC2086
  $CXX -fsanitize=fuzzer,$san "$OUT/obj/${t}_fuzz.o" $objs "$OUT/obj/no_assets.o" -lz -o "$OUT/${t}_fuzz"
done
"$OUT/seeds" "$OUT/corpus"

# Spool files of the multipart target go to a folder of their own.
export TMPDIR="$OUT/tmp"
mkdir -p "$TMPDIR"
status=0

for t in $targets; do
  kept="$root/fuzz/regressions/$t"
  if [ ! -d "$kept" ] || [ -z "$(ls -A "$kept")" ]; then continue; fi
  if ! "$OUT/${t}_fuzz" -runs=0 "$kept"/* >"$OUT/logs/$t-regressions.log" 2>&1; then
    echo "fuzz: $t fails on a kept input in $kept; see $OUT/logs/$t-regressions.log" >&2
    status=1
  fi
done

# 0 seconds: build and replay the kept inputs only (libFuzzer reads 0 as no limit).
[ "$secs" -gt 0 ] || exit $status
pids=""
for t in $targets; do
  dict=""
  case $t in json_check | json_walk | members | encode | target_path | router) dict="-dict=$root/fuzz/json.dict" ;; esac
  # shellcheck disable=SC2086
  "$OUT/${t}_fuzz" -max_total_time="$secs" -max_len=8192 -timeout=10 -print_final_stats=1 $dict \
    -artifact_prefix="$OUT/crashes/${t}-" "$OUT/corpus/$t" >"$OUT/logs/$t.log" 2>&1 &
  pids="$pids $t:$!"
done
for tp in $pids; do
  t=${tp%%:*}
  if wait "${tp#*:}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$OUT/logs/$t.log")
    echo "fuzz: $t ok, ${runs:-?} runs"
  else
    status=1
    found=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$OUT/logs/$t.log")
    echo "fuzz: $t FAILED; input: ${found:-none written}; log: $OUT/logs/$t.log" >&2
    grep -m 3 -E 'check failed|ERROR|SUMMARY' "$OUT/logs/$t.log" >&2 || true
  fi
done
exit $status
