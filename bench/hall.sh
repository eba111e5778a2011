#!/usr/bin/env bash
# The hall's figures, each beside its baseline in one run: submissions per second and latency at
# 50 clients on SQLite and on PostgreSQL beside a plain static GET of the same server; the scores
# API and the hall page with one million entries; the hall's memory idle and under load.
#   bench/hall.sh [BUILD_DIR]        default: build/release (built first)
# Submissions are replays of games the built program played headless (short games for the
# latency; for the verification rate the ten-minute game of bench_replay's survival search), each
# played again by the hall's pool of the real `vorbalix --verify-stream`.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cmake --build "$build" --target vorbalix-hall vorbalix bench_hall bench_replay vorbalix_data \
  >/dev/null || exit 1
hall_exe=$build/src/vorbalix-hall
bench=$build/bench/bench_hall
game=$build/src/vorbalix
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

# play SEED: one short game (a new game, three turns, given up) in a directory of its own; its
# kept replay goes to $tmp/short/.
play() {
  local dir=$tmp/play-$1
  mkdir -p "$dir" && cp "$build"/data/*.dat "$dir"/
  python3 - "$1" >"$dir/play.txt" <<'PY'
import sys
seed = int(sys.argv[1])
ways = ["Left", "Up", "Right", "Down"]
print(f"seed {seed}\ndate 2027-01-03\n@100 Enter\n@300 Enter\n+2700 Left")
for k in range(3):
    print(f"+{700 + (seed * 131 + k * 57) % 900} {ways[(seed + k) % 4]}")
print('+1000 Esc\n+500 Enter\n+1000 "bench"\n+300 Enter\n+1000 Enter')
PY
  (cd "$dir" && HOME=$dir XDG_DATA_HOME='' XDG_CONFIG_HOME='' "$game" --headless --dir . \
    --script play.txt >/dev/null 2>&1)
  mkdir -p "$tmp/short"
  for f in "$dir"/replays/*; do [ -f "$f" ] && cp "$f" "$tmp/short/$1.replay"; done
  rm -rf "$dir"
}
export -f play
export tmp build game
seq 1 2000 | xargs -P "$workers" -I{} bash -c 'play {}'
mkdir -p "$tmp/typical"
echo "replays: $(find "$tmp/short" -type f | wc -l) short games; the typical one, $(
  "$build/bench/bench_replay" --seconds 0 --write "$tmp/typical/game.replay")"

start_hall() { # DATABASE [WORKERS]
  "$hall_exe" --listen 127.0.0.1:0 --database "$1" --site "$tmp/site" \
    --workers "${2:-$workers}" --rate 1000000 --burst 1000000 --queue 100000 2>"$tmp/hall.log" &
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
  "$bench" "$port" submit 50 2000 "$tmp/short"
  echo "memory after 2000 submissions: $(rss)"
  stop_hall
  eval "$3"
  start_hall "$2"
  "$bench" "$port" static 50 5000 /index.html
  "$bench" "$port" scores 50 2000 0
  "$bench" "$port" scores 50 200 10000
  "$bench" "$port" cursor 50 200 900000
  "$bench" "$port" page 50 2000
  echo "memory with 1000000 entries, after reads: $(rss)"
  stop_hall
}

fill_sqlite() {
  python3 - "$tmp/hall.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = ((f"main", (n * 7919) % 1000000, 3, 2, 0, "", f"fill{n}", "2027-01-03",
         "2027-01-03T00:00:00Z", f"{n:064x}", "fill", f"fill{n}") for n in range(1000000))
db.executemany("INSERT INTO entries (board, score, level, mazes, completed, code, name, game_date,"
               " submitted, replay_sha, program, game_key) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", rows)
db.commit()
PY
}

# Verifications of the typical game through the pool, one worker per client: the rate per worker
# is the rate per core (each worker is one process on one core). Beside it the bare verifier, as
# many `--verify-stream` processes at once, each given the game 150 times: the pool's overhead is
# the difference.
python3 - "$tmp/typical/game.replay" >"$tmp/typical.stream" <<'PY'
import sys
game = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write((b"%d\n" % len(game) + game) * 150)
PY
for w in 1 $workers; do
  start_hall "$tmp/verify-$w.sqlite" "$w"
  echo "verifying the typical game, $w workers:"
  "$bench" "$port" submit "$w" $((w * 150)) "$tmp/typical"
  stop_hall
  start=$(date +%s.%N)
  for k in $(seq "$w"); do "$game" --verify-stream <"$tmp/typical.stream" >"$tmp/bare.$k" & done
  wait
  end=$(date +%s.%N)
  held=$(cat "$tmp"/bare.* | grep -c '"status":0')
  rm -f "$tmp"/bare.*
  echo "  bare --verify-stream, $w at once: $(awk "BEGIN {printf \"%.1f\", 150 / ($end - $start)}") verifications per second per process ($held of $((w * 150)) held)"
done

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
    mazes, completed, code, name, game_date, submitted, replay_sha, program, game_key)
    SELECT 'main', (n::bigint * 7919) % 1000000, 3, 2, false, '', 'fill' || n, '2027-01-03',
    '2027-01-03T00:00:00Z', lpad(to_hex(n), 64, '0'), 'fill', 'fill' || n
    FROM generate_series(0, 999999) n;
    ANALYZE entries"
}
run_engine PostgreSQL "postgresql://hall@/bench?host=$tmp/pg&port=55433" fill_pg
