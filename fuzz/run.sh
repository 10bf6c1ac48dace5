#!/usr/bin/env bash
# Runs every fuzzer for SECONDS each (default 60), two side by side at a time
# (the machines this runs on have two cores), starting from seed corpora drawn
# by make_fuzz_seeds, and fails on any finding: a sanitizer report, a broken
# rule of the target, a unit slower than 10 s, an allocation above 256 MB or a
# resident size above 2 GB. Prints each fuzzer's closing figures (executions,
# executions a second, new units). Each fuzzer has a temporary folder of its
# own (TMPDIR), in memory where the system has one (/dev/shm), so that
# fuzz_files measures the file layer rather than the disk; a fuzzer that
# leaves anything in it fails. Usage: fuzz/run.sh BUILD_DIR [SECONDS]
# BUILD_DIR is a build configured with -DBASCONST_FUZZ=ON.
set -uo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
work="$build/fuzz-run"
rm -rf "$work" && mkdir -p "$work"
"$build/fuzz/make_fuzz_seeds" "$work/seeds" || exit 1
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  temporary=$(mktemp -d /dev/shm/basconst-fuzz.XXXXXX) || exit 1
else
  temporary="$work/tmp" && mkdir -p "$temporary"
fi
trap 'rm -rf "$temporary"' EXIT

targets=(bmp bmp_picture font font_tables files tables font_sources png jpeg gif webp geometry)
failed=0

start() {
  local target=$1
  mkdir -p "$work/corpus-$target" "$work/findings-$target" "$temporary/$target"
  # Earlier findings (fuzz/regressions/TARGET) are replayed with the seeds.
  local regressions=()
  [ -d "fuzz/regressions/$target" ] && regressions=("fuzz/regressions/$target")
  TMPDIR="$temporary/$target" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$work/findings-$target/" \
    "$work/corpus-$target" "$work/seeds/$target" "${regressions[@]}" >"$work/$target.log" 2>&1 &
}

report() {
  local target=$1 status=$2
  echo "== fuzz_$target: exit status $status"
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|slowest_unit_time_sec|peak_rss_mb)' \
    "$work/$target.log"
  if [ -n "$(ls -A "$temporary/$target")" ]; then
    echo "-- fuzz_$target left files in its temporary folder:"
    ls -lR "$temporary/$target"
    failed=1
  fi
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "-- fuzz_$target found something; the end of its log:"
    tail -n 80 "$work/$target.log"
    echo "-- saved inputs (replay one with $build/fuzz/fuzz_$target FILE):"
    ls -l "$work/findings-$target"
  fi
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pair=("${targets[@]:i:2}")
  pids=()
  for target in "${pair[@]}"; do
    start "$target"
    pids+=($!)
  done
  for j in "${!pair[@]}"; do
    wait "${pids[$j]}"
    report "${pair[$j]}" $?
  done
done
exit $failed
