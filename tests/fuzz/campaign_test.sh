#!/bin/bash
# Checks campaign.sh: its tally over logs as libFuzzer leaves them, and, given
# a fuzz target built with libFuzzer, a short campaign run whole and one
# stopped early.
#
#   campaign_test.sh CAMPAIGN_SH [FUZZ_TARGET]
set -u
campaign=$1
target=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A log as a process leaves it: progress lines, then, unless it was killed
# outright, its final figures.
log() {  # log FILE LAST_PROGRESS [FINAL_RUNS RATE RSS]
  {
    echo "INFO: Seed: 1234"
    echo "#1024	pulse  cov: 10 ft: 12 corp: 3/1Kb exec/s: 512 rss: 40Mb"
    echo "#$2	NEW    cov: 11 ft: 13 corp: 4/1Kb lim: 20 exec/s: 500 rss: 41Mb L: 5/9 MS: 1 CopyPart-"
    if [ $# -ge 5 ]; then
      echo "==77== libFuzzer: run interrupted; exiting"
      echo "stat::number_of_executed_units: $3"
      echo "stat::average_exec_per_sec:     $4"
      echo "stat::new_units_added:          1"
      echo "stat::slowest_unit_time_sec:    0"
      echo "stat::peak_rss_mb:              $5"
    fi
  } > "$1"
}

# expect NAME STATUS OUTPUT_FILE LINE...: the tally's exit status, and lines
# its output must hold.
expect() {
  local name=$1 want=$2 status=$3 out=$4
  shift 4
  [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
  for line in "$@"; do
    grep -qxF -- "$line" "$out" || fail "$name: no line \"$line\" in: $(cat "$out")"
  done
}

# Two processes that ended with their figures.
d=$tmp/clean; mkdir "$d"
log "$d/fuzz-1.log" 2000 2100 70 900
log "$d/fuzz-2.log" 3000 3050 71 1023
bash "$campaign" --tally "$d" > "$d.out"; s=$?
expect clean 0 $s "$d.out" "fuzz-1.log: 2100 executions, 70 exec/s, peak 900 MB" \
  "fuzz-2.log: 3050 executions, 71 exec/s, peak 1023 MB" "total: 5150 executions" "findings: none"

# A process killed outright counts to its last progress line.
d=$tmp/killed; mkdir "$d"
log "$d/fuzz-1.log" 2000 2100 70 900
log "$d/fuzz-2.log" 4711
bash "$campaign" --tally "$d" > "$d.out"; s=$?
expect killed 0 $s "$d.out" "fuzz-2.log: 4711 executions (no final figures: killed?)" \
  "total: 6811 executions"

# A sanitizer report and the crash file it left are findings; the count
# still stands.
d=$tmp/crash; mkdir "$d"
log "$d/fuzz-1.log" 2000 2100 70 900
log "$d/fuzz-2.log" 300
{ echo "==99==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1"
  echo "SUMMARY: AddressSanitizer: heap-buffer-overflow x.cpp:3 in f"; } >> "$d/fuzz-2.log"
echo crash-0123abcd > "$d/artifacts.txt"
bash "$campaign" --tally "$d" > "$d.out"; s=$?
expect crash 1 $s "$d.out" "total: 2400 executions" "findings: 2" "  crash-0123abcd" \
  "    ==99==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1" \
  "    SUMMARY: AddressSanitizer: heap-buffer-overflow x.cpp:3 in f"

# libFuzzer's own verdicts (a timeout, running out of memory) are findings.
for verdict in "ERROR: libFuzzer: timeout after 61 seconds" \
               "==5== ERROR: libFuzzer: out-of-memory (used: 2100Mb; exceeds: 2048Mb)" \
               "==5== ERROR: libFuzzer: deadly signal" \
               "x.cpp:7:3: runtime error: signed integer overflow"; do
  d=$tmp/verdict; rm -rf "$d"; mkdir "$d"
  log "$d/fuzz-1.log" 500
  echo "$verdict" >> "$d/fuzz-1.log"
  bash "$campaign" --tally "$d" > "$d.out"; s=$?
  expect "verdict \"$verdict\"" 1 $s "$d.out" "total: 500 executions" "findings: 1"
done

# A slow unit is shown, not counted as a fault.
d=$tmp/slow; mkdir "$d"
log "$d/fuzz-1.log" 2000 2100 70 900
echo slow-unit-89ab > "$d/artifacts.txt"
bash "$campaign" --tally "$d" > "$d.out"; s=$?
expect slow 0 $s "$d.out" "  slow-unit-89ab" "findings: none"

# No logs at all is no campaign.
mkdir "$tmp/empty"
bash "$campaign" --tally "$tmp/empty" > "$tmp/empty.out" 2>&1; s=$?
expect empty 2 $s "$tmp/empty.out" "no logs in $tmp/empty"

# Bad arguments are refused before anything runs.
bash "$campaign" /nonexistent 2 100 "$tmp/w" > "$tmp/args.out" 2>&1; s=$?
expect "no target" 2 $s "$tmp/args.out"
[ -e "$tmp/w" ] && fail "no target: a work folder was made"

if [ -n "$target" ]; then
  # A short campaign run whole: every process ends with its figures, and
  # together they reach the count asked for.
  w=$tmp/whole
  bash "$campaign" "$target" 2 4000 "$w" > "$w.out" 2>&1; s=$?
  expect whole 0 $s "$w.out" "findings: none"
  total=$(sed -n 's/^total: \([0-9]*\) executions$/\1/p' "$w.out")
  [ "${total:-0}" -ge 4000 ] || fail "whole: $total executions, expected at least 4000: $(cat "$w.out")"
  [ "$(grep -c 'exec/s, peak' "$w.out")" -eq 2 ] || fail "whole: not two processes with figures: $(cat "$w.out")"
  [ -n "$(ls -A "$w/corpus")" ] || fail "whole: the corpus is empty"

  # Stopped early: each process still prints its figures, and they are
  # counted.
  w=$tmp/stopped
  bash "$campaign" "$target" 2 2000000000 "$w" > "$w.out" 2>&1 &
  pid=$!
  # Wait until both processes are fuzzing, not for a fixed time.
  for _ in $(seq 1 600); do
    n=$(cat "$w"/run-*/fuzz-*.log 2>/dev/null | grep -c '^#[0-9]*	pulse')
    [ "${n:-0}" -ge 2 ] && break
    sleep 0.1
  done
  kill -TERM "$pid"
  wait "$pid"; s=$?
  expect stopped 0 $s "$w.out" "findings: none"
  [ "$(grep -c 'exec/s, peak' "$w.out")" -eq 2 ] || fail "stopped: not two processes with figures: $(cat "$w.out")"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
