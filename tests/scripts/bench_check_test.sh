#!/usr/bin/env bash
# scripts/bench-check on a fake benchmark program, once for each way a benchmark can stop
# measuring: the check passes the cases that measure and fails each other one for its reason.
# Usage: bench_check_test.sh FAKE_BENCHMARK
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
fake="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The case (ORVEL_FAKE_BENCHMARK), then "passed" or what the check must name as its failure.
cases=(
  "measures                             passed"
  "repetitions_on_display               passed"
  "error_row                            rows that measured nothing"
  "no_rows                              no benchmark ran"
  "crash                                exit code"
  "child_address                        sanitizer reports"
  "child_undefined                      sanitizer reports"
  "child_leak                           sanitizer reports"
  "errored_repetition_behind_aggregates repetitions left out of the report"
)
# Whether the check's exit status and output say what the case expects.
as_expected() {
  local expected="$1" status="$2" output="$3"
  if [ "$expected" = passed ]; then
    ((status == 0)) && grep -q "^bench: $(basename "$fake") passed" "$output"
  else
    ((status != 0)) && grep -q "FAILED" "$output" && grep -qF "$expected" "$output"
  fi
}

wrong=0
for line in "${cases[@]}"; do
  read -r name expected <<<"$line"
  output="$work/$name.out"
  status=0
  ORVEL_FAKE_BENCHMARK="$name" ORVEL_BENCH_CHECK_DIR="$work/$name" \
    "$root/scripts/bench-check" "$fake" >"$output" 2>&1 || status=$?
  if as_expected "$expected" "$status" "$output"; then
    echo "ok: $name: $expected"
  else
    echo "WRONG: $name: expected \"$expected\", the check exited with $status and wrote:"
    sed 's/^/  /' "$output"
    wrong=$((wrong + 1))
  fi
done
echo "$wrong case(s) wrong"
((wrong == 0))
