#!/usr/bin/env bash
# Builds in Release and prints the benchmark table: each figure beside its floor, with the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
# valgrind, Xvfb and python3 come with the benchmark set-up.
tools/setup.sh --bench >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVAL_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(uname -sr)"
printf '| %-34s | %10s | %-28s | %10s | %5s |\n' figure "median" floor "floor" ratio
python3 bench/arranque.py build-bench "${RUNS:-30}"
build-bench/bench/bench_korval | tail -n +3
# A save with its journal line, in instructions (callgrind), against the same I/O without our
# logic: 200 saves each, less the set-up both share (0 saves).
instrucciones() {
  local salida
  salida=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$salida" build-bench/bench/bench_guardado_diario "$1" "$2" >/dev/null 2>&1
  callgrind_annotate "$salida" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
  rm -f "$salida"
}
k0=$(instrucciones korval 0); k=$(instrucciones korval 200)
s0=$(instrucciones suelo 0); s=$(instrucciones suelo 200)
python3 -c "k=($k-$k0)/200; s=($s-$s0)/200; print('| %-34s | %10.0f | %-28s | %10.0f | %5.2f |' % ('save with its journal line, instr.', k, 'append+fdatasync, atomic save', s, k/s))"
