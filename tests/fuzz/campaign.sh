#!/bin/bash
# A long session of one libFuzzer target: several processes sharing one
# corpus, each with a seed of its own, to a number of executions in all. The
# count that matters is the one libFuzzer prints at the end of each process,
# so a campaign can be stopped (Ctrl-C or SIGTERM) and still be counted.
#
#   campaign.sh TARGET_BINARY PROCESSES TOTAL_RUNS [WORK_DIR]
#   campaign.sh --tally RUN_DIR
#
# WORK_DIR (default: a folder beside the binary, fuzz-campaign/<target>)
# keeps the corpus, the artifacts and one folder of logs for each run, so a
# campaign continued later starts from what the earlier ones found. The
# target's input size and seeds come from <target>.campaign, written by the
# build. The tally prints each process's executions, rate and peak memory,
# then the sum, and lists what the run found; it exits 1 on any finding.
set -u

# What a sanitizer, libFuzzer or UBSan prints when a run finds a fault.
fault='==[0-9]+==ERROR|ERROR: libFuzzer|deadly signal|runtime error:'

tally() {
  local dir=$1 total=0 findings=0 log runs rate rss
  for log in "$dir"/fuzz-*.log; do
    [ -e "$log" ] || { echo "no logs in $dir" >&2; return 2; }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    if [ -z "$runs" ]; then
      # A process killed outright prints no final figures: its last progress
      # line is the most it can be credited with.
      runs=$(grep -aoE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
      runs=${runs:-0}
      echo "$(basename "$log"): $runs executions (no final figures: killed?)"
    else
      echo "$(basename "$log"): $runs executions, $rate exec/s, peak $rss MB"
    fi
    total=$((total + runs))
    if grep -aqE "$fault" "$log"; then
      echo "  finding:"
      grep -aE "$fault|^SUMMARY: " "$log" | sed 's/^/    /'
      findings=$((findings + 1))
    fi
  done
  if [ -s "$dir/artifacts.txt" ]; then
    echo "artifacts written by this run:"
    sed 's/^/  /' "$dir/artifacts.txt"
    # Slow units are worth a look but are no fault by themselves.
    if grep -qvE '^slow-unit-' "$dir/artifacts.txt"; then
      findings=$((findings + 1))
    fi
  fi
  echo "total: $total executions"
  if [ "$findings" -gt 0 ]; then
    echo "findings: $findings"
    return 1
  fi
  echo "findings: none"
}

if [ "${1:-}" = --tally ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --tally RUN_DIR" >&2; exit 2; }
  tally "$2"
  exit $?
fi

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 TARGET_BINARY PROCESSES TOTAL_RUNS [WORK_DIR]" >&2
  exit 2
fi
bin=$(realpath "$1") procs=$2 total=$3
name=$(basename "$bin")
[ -x "$bin" ] || { echo "$0: no fuzz target at $1" >&2; exit 2; }
for n in "$procs" "$total"; do
  case "$n" in ''|*[!0-9]*) echo "$0: PROCESSES and TOTAL_RUNS are numbers" >&2; exit 2;; esac
done
if [ "$procs" -eq 0 ] || [ "$total" -eq 0 ]; then
  echo "$0: PROCESSES and TOTAL_RUNS must be above 0" >&2
  exit 2
fi
work=${4:-$(dirname "$bin")/fuzz-campaign/$name}

max_len=1200 seeds=
if [ -r "$bin.campaign" ]; then
  # shellcheck source=/dev/null
  . "$bin.campaign"
fi
here=$(cd "$(dirname "$0")" && pwd)
suppressions=$here/../support/lsan.supp

mkdir -p "$work/corpus" "$work/artifacts" || exit 2
if [ -n "$seeds" ] && [ -z "$(ls -A "$work/corpus")" ]; then
  cp "$seeds"/* "$work/corpus/"
fi
run_dir=$work/run-$(date +%Y%m%d-%H%M%S)
mkdir -p "$run_dir" || exit 2
artifacts() { find "$work/artifacts" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort; }
artifacts > "$run_dir/artifacts-before.txt"

per_process=$(( (total + procs - 1) / procs ))
echo "$name: $procs processes, $per_process executions each, logs in $run_dir"
pids=()
stop() {
  echo "stopping: each process prints its figures as it ends"
  kill -TERM "${pids[@]}" 2>/dev/null
}
trap stop INT TERM
for i in $(seq 1 "$procs"); do
  # The short session's input size; the process's own seed; libFuzzer's
  # plain mutation schedule, as the recorded campaigns ran; a minute per
  # input before it counts as a hang; the leak check on.
  (cd "$run_dir" && \
   ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
   LSAN_OPTIONS=suppressions=$suppressions \
   UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
   exec "$bin" -runs="$per_process" -max_len="$max_len" -entropic=0 -timeout=60 \
     -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
     -seed=$(( $(date +%s) % 100000 * 100 + i )) "$work/corpus" \
     > "$run_dir/fuzz-$i.log" 2>&1) &
  pids+=($!)
done
# wait returns early when a signal arrives; wait again for the processes to
# print their final figures.
while ! wait; do :; done
artifacts | comm -13 "$run_dir/artifacts-before.txt" - > "$run_dir/artifacts.txt"
tally "$run_dir"
