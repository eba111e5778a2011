#!/usr/bin/env bash
# The hall's figures, each beside its baseline in one run: submissions per second and latency at
# 50 clients on SQLite and on PostgreSQL beside a plain static GET of the same server; the scores
# API and the hall page with one million entries; the hall's memory idle and under load.
#   bench/hall.sh [BUILD_DIR]        default: build/release (built first)
# Until the game's verifier lands, submissions are played by the tests' stand-in verifier: the
# figures are the hall's own cost (HTTP, pool, storage), not a game's verification.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cmake --build "$build" --target vorbalix-hall bench_hall hall_standin_verifier vorbalix_data \
  >/dev/null || exit 1
hall_exe=$build/src/vorbalix-hall
bench=$build/bench/bench_hall
verifier=$build/tests/hall_standin_verifier
export BENCH_LEVELS_SHA=$(sha256sum "$build/data/levels.dat" | cut -d' ' -f1)
export BENCH_COLORS_SHA=$(sha256sum "$build/data/colors.dat" | cut -d' ' -f1)
tmp=$(mktemp -d /tmp/vorbalix-hall-bench.XXXXXX)
chmod 755 "$tmp"  # PostgreSQL runs as nobody inside it
hall=""
pg=""
cleanup() {
  [ -n "$hall" ] && kill "$hall" 2>/dev/null && wait "$hall" 2>/dev/null
  [ -n "$pg" ] && runuser -u nobody -- "$pg/pg_ctl" -D "$tmp/pg/data" -m fast -w stop >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/site"
head -c 10240 /dev/urandom | base64 >"$tmp/site/index.html"
workers=$(($(nproc) < 8 ? $(nproc) : 8))

start_hall() { # DATABASE
  "$hall_exe" --listen 127.0.0.1:0 --database "$1" --verifier "$verifier" --site "$tmp/site" \
    --workers "$workers" --rate 1000000 --burst 1000000 --queue 100000 2>"$tmp/hall.log" &
  hall=$!
  for _ in $(seq 200); do grep -q "listening on" "$tmp/hall.log" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\)\/.*/\1/p' "$tmp/hall.log")
}
stop_hall() { kill "$hall"; wait "$hall" 2>/dev/null; hall=""; }
rss() { echo "$(awk '/VmRSS/ {print $2}' /proc/"$hall"/status) kB"; }

run_engine() { # NAME DATABASE FILL_COMMAND
  echo "== $1"
  start_hall "$2"
  echo "memory idle: $(rss)"
  "$bench" "$port" static 50 20000 /index.html
  "$bench" "$port" submit 50 2000
  echo "memory after 2000 submissions: $(rss)"
  stop_hall
  eval "$3"
  start_hall "$2"
  "$bench" "$port" static 50 5000 /index.html
  "$bench" "$port" scores 50 2000 0
  "$bench" "$port" scores 50 200 900000
  "$bench" "$port" page 50 2000
  echo "memory with 1000000 entries, after reads: $(rss)"
  stop_hall
}

fill_sqlite() {
  python3 - "$tmp/hall.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = ((f"main", (n * 7919) % 1000000, 3, 2, 0, "", f"fill{n}", "2027-01-03",
         "2027-01-03T00:00:00Z", f"{n:064x}", "fill") for n in range(1000000))
db.executemany("INSERT INTO entries (board, score, level, mazes, completed, code, name, game_date,"
               " submitted, replay_sha, program) VALUES (?,?,?,?,?,?,?,?,?,?,?)", rows)
db.commit()
PY
}

run_engine SQLite "$tmp/hall.sqlite" fill_sqlite

for v in 17 16 15 14 13; do [ -x /usr/lib/postgresql/$v/bin/initdb ] && pg=/usr/lib/postgresql/$v/bin && break; done
if [ -z "$pg" ]; then
  echo "== PostgreSQL: skipped (Debian's postgresql package is not installed)"
  exit 0
fi
mkdir -p "$tmp/pg" && chown nobody "$tmp/pg"
runuser -u nobody -- "$pg/initdb" -D "$tmp/pg/data" -A trust -U hall >/dev/null
runuser -u nobody -- "$pg/pg_ctl" -D "$tmp/pg/data" -l "$tmp/pg/log" -w start \
  -o "-k $tmp/pg -p 55433 -c listen_addresses='' -c max_connections=200" >/dev/null
"$pg/psql" -h "$tmp/pg" -p 55433 -U hall -d postgres -qc "CREATE DATABASE bench"
fill_pg() {
  "$pg/psql" -h "$tmp/pg" -p 55433 -U hall -d bench -qc "INSERT INTO entries (board, score, level,
    mazes, completed, code, name, game_date, submitted, replay_sha, program)
    SELECT 'main', (n::bigint * 7919) % 1000000, 3, 2, false, '', 'fill' || n, '2027-01-03',
    '2027-01-03T00:00:00Z', lpad(to_hex(n), 64, '0'), 'fill' FROM generate_series(0, 999999) n;
    ANALYZE entries"
}
run_engine PostgreSQL "postgresql://hall@/bench?host=$tmp/pg&port=55433" fill_pg
