#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in fuzz/corpus/<target>/ from our own tools: the
# data files the build makes (the picture tool and the level tool), the game's own top.dat and
# games.dat (written by the game itself in a headless run, once fresh and once after a played,
# saved and scored game), a few damaged variants of each, and a few key scripts.
#
#   fuzz/make-corpus.sh [BUILD_DIR]    (default: build-fuzz beside this folder's parent)
#
# The corpora are checked in; run this again only when the data formats or the shipped data
# change, and look at the sizes (each corpus stays under about 100 KB).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-fuzz}
corpus=$here/corpus

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORBALIX_FUZZ=ON -DVORBALIX_SDL=OFF -DVORBALIX_TESTS=OFF -DVORBALIX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target vorbalix vorbalix-levels vorbalix_data >/dev/null
data=$build/data
levels_tool=$build/tools/vorbalix-levels
game=$build/src/vorbalix

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# put FILE OFFSET HEXBYTES...: overwrites bytes in place.
put() {
  local file=$1 offset=$2
  shift 2
  # The bytes' escapes are made by the inner printf, for the outer one to turn into bytes.
  # shellcheck disable=SC2059
  printf "$(printf '\\x%s' "$@")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# cut FILE SIZE OUT: the first SIZE bytes.
cut_to() { head -c "$2" "$1" >"$3"; }
size_of() { stat -c %s "$1"; }

rm -rf "$corpus"
mkdir -p "$corpus"/{fuzz_pcx,fuzz_palette,fuzz_levels,fuzz_colors,fuzz_scores,fuzz_games,fuzz_script}

# --- fuzz_pcx: pictures as the picture tool draws them, and damaged ones.
p=$corpus/fuzz_pcx
cp "$data/title.dat" "$p/title.pcx"
cp "$data/best.dat" "$p/best.pcx"
best_size=$(size_of "$data/best.dat")
cp "$data/best.dat" "$p/best-6bit-palette.pcx"
put "$p/best-6bit-palette.pcx" $((best_size - 769)) 0a
cp "$data/best.dat" "$p/best-no-palette.pcx"
put "$p/best-no-palette.pcx" $((best_size - 769)) 00
# A window off the screen's edges, with lines longer than the line buffer.
cp "$data/best.dat" "$p/best-odd-window.pcx"
put "$p/best-odd-window.pcx" 4 2c 01 f6 ff 80 02 2c 01
put "$p/best-odd-window.pcx" 66 10 0f
cut_to "$data/title.dat" 4000 "$p/title-cut.pcx"
cut_to "$data/title.dat" 128 "$p/header-only.pcx"
cut_to "$data/title.dat" 100 "$p/header-short.pcx"

# --- fuzz_palette: the game palette, short, long and empty.
p=$corpus/fuzz_palette
cp "$data/palette.dat" "$p/palette.dat"
cut_to "$data/palette.dat" 300 "$p/palette-short.dat"
cat "$data/palette.dat" "$data/palette.dat" >"$p/palette-long.dat"
: >"$p/empty.dat"

# --- fuzz_levels: the shipped mazes, one and two of them, cut and damaged.
p=$corpus/fuzz_levels
cp "$data/levels.dat" "$p/levels.dat"
mapfile -t sources < <(printf '%s\n' "$root"/data/levels/*.txt | sort)
"$levels_tool" pack "${sources[0]}" -o "$p/one-maze.dat" >/dev/null
"$levels_tool" pack "${sources[1]}" "${sources[5]}" -o "$p/two-mazes.dat" >/dev/null
cut_to "$p/one-maze.dat" 402 "$p/one-maze-cut.dat"
cp "$p/two-mazes.dat" "$p/trailing-piece.dat"
head -c 100 "$p/one-maze.dat" >>"$p/trailing-piece.dat"
# Tunnel values far off the grid, negative and past the last row.
cp "$p/one-maze.dat" "$p/wild-tunnels.dat"
put "$p/wild-tunnels.dat" 391 ff 7f 00 80 b0 00 b1 00 ff ff 4d 00
# Cell codes without sprites, an item under the hero's start, a dot-free maze.
cp "$p/one-maze.dat" "$p/odd-cells.dat"
put "$p/odd-cells.dat" 0 3c 3d 3e fd 12 13 14 15
put "$p/odd-cells.dat" 218 39
put "$p/odd-cells.dat" 161 fc fc fc
tr '\000' '\003' <"$p/one-maze.dat" >"$p/no-dots.dat"
# The hero's row open to both edges, with tunnel mouths there: he runs into them at the start.
sed -e '11s/^#\(.*\)#$/<\1>/' -e '$a tunnel 9 9' "${sources[0]}" >"$scratch/tunnel-row.txt"
"$levels_tool" pack "$scratch/tunnel-row.txt" -o "$p/tunnel-row.dat" >/dev/null
# The same with mouths that lead far off the grid: below the screen, and above it.
cp "$p/tunnel-row.dat" "$p/tunnel-row-off-grid.dat"
put "$p/tunnel-row-off-grid.dat" 391 30 75 00 80

# --- fuzz_colors: the shipped colour sets, cut and damaged.
p=$corpus/fuzz_colors
cp "$data/colors.dat" "$p/colors.dat"
cut_to "$data/colors.dat" 8 "$p/colors-8.dat"
cut_to "$data/colors.dat" 9 "$p/colors-9.dat"
cut_to "$data/colors.dat" 32 "$p/colors-32.dat"
printf '\xff\xff\xff\x80\x80\x80\x40\x40\x40' >"$p/bright.dat"

# --- The game's own files: a fresh start, and a game played, saved into slot 2 and scored.
run_game() {
  local dir=$1 script=$2
  mkdir -p "$dir"
  cp "$data"/*.dat "$dir"/
  printf '%s' "$script" >"$dir/script.txt"
  "$game" --headless --dir "$dir" --script "$dir/script.txt" >/dev/null 2>&1 || true
}
run_game "$scratch/fresh" $'date 2001-03-05\nseed 1\n@500 Enter\n+500 Esc\n+100 Enter\n'
run_game "$scratch/played" $'date 2001-03-05\nseed 1
@500 Enter
@1000 Enter
@4500 Right
+1500 F2
+100 Down
+100 Down
+100 Enter
+100 Backspace
+100 Backspace
+100 Backspace
+100 Backspace
+100 "Игра2"
+100 Enter
+1500 Esc
+100 Enter
+300 "Вася"
+100 Enter
+500 Esc
+100 Enter
'
for f in fresh/top.dat fresh/games.dat played/top.dat played/games.dat; do
  [[ -f $scratch/$f ]] || { echo "make-corpus: the game wrote no $f" >&2; exit 1; }
done
[[ $(size_of "$scratch/played/games.dat") == 2515 ]] || { echo "bad games.dat" >&2; exit 1; }
cmp -s "$scratch/fresh/games.dat" "$scratch/played/games.dat" &&
  { echo "make-corpus: the played game saved nothing" >&2; exit 1; }
cmp -s "$scratch/fresh/top.dat" "$scratch/played/top.dat" &&
  { echo "make-corpus: the played game scored nothing" >&2; exit 1; }

# --- fuzz_scores: the default table, one after a game, cut, long and damaged.
p=$corpus/fuzz_scores
cp "$scratch/fresh/top.dat" "$p/top-default.dat"
cp "$scratch/played/top.dat" "$p/top-played.dat"
cut_to "$p/top-played.dat" 239 "$p/top-239.dat"
cat "$p/top-played.dat" "$p/top-default.dat" >"$p/top-480.dat"
# Names without a terminator, the largest numbers, a date out of every range.
cp "$p/top-played.dat" "$p/top-damaged.dat"
put "$p/top-damaged.dat" 0 41 42 43 44 45 46 47 48 49 4a 4b 4c ff ff ff ff ff ff ff ff ff ff ff ff
put "$p/top-damaged.dat" 24 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 f1 00 ca 9a 3b 00 00 00 00 00 ff 00 00

# --- fuzz_games: one control byte (low bits: the slot to load; high bits all set: keep the
# file's size), then games.dat.
p=$corpus/fuzz_games
# shellcheck disable=SC2059 # the control byte's escape, made by the inner printf
games() { { printf "$(printf '\\x%s' "$1")"; cat "$2"; } >"$3"; }
games 00 "$scratch/fresh/games.dat" "$p/default-slot0.dat"
games 04 "$scratch/fresh/games.dat" "$p/default-slot4.dat"
games 02 "$scratch/played/games.dat" "$p/saved-slot2.dat"
games 01 "$scratch/played/games.dat" "$p/saved-slot1.dat"
cut_to "$scratch/played/games.dat" 2514 "$scratch/games-2514.dat"
games f2 "$scratch/games-2514.dat" "$p/cut-own-size.dat"
# The saved slot with a Tempo of 1 and no dot left.
cp "$scratch/played/games.dat" "$scratch/games-odd.dat"
put "$scratch/games-odd.dat" $((1006 + 451 + 16)) 01 00 00 00
games 02 "$scratch/games-odd.dat" "$p/saved-fast-no-dots.dat"
# The saved slot in other states of play (game state fields at 1006 + 451 + their offset).
state=$((1006 + 451))
variant() {
  local name=$1
  shift
  cp "$scratch/played/games.dat" "$scratch/$name.dat"
  while (($# > 0)); do
    put "$scratch/$name.dat" $((state + $1)) "$2"
    shift 2
  done
  games 02 "$scratch/$name.dat" "$p/saved-$name.dat"
}
variant last-level-cleared 4 02 18 01 19 00 # level 2 of the two mazes, one dot left: the completion
variant frightened 13 00 44 c8 # monsters frightened for 200 more ticks
variant frozen 26 36 50 64 # the freeze effect, 100 ticks left
variant walls-hidden 26 38 50 64 # the hidden walls, 100 ticks left

# --- fuzz_script: scripts as the tests and the recordings write them.
p=$corpus/fuzz_script
cat >"$p/menu.txt" <<'EOF'
seed 12345            # optional headers
date 2001-03-05
tick 65500
@8000 Enter           # at virtual ms 8000 after start: one keystroke
+300 Down
+0 "Вася"
+0 scroll
+500 shot menu.png
+1000 end
+0 crash
EOF
printf '%s' "$(cat "$scratch/played/script.txt")" >"$p/played.txt"
printf 'seed 1\n@0.5 key 0041\n+0.25 "#\\"x\\\\"\n+1 F12\n+2 shot "a b#c.raw"\n+3 ё\n' \
  >"$p/escapes.txt"
printf '\xef\xbb\xbfdate 2000-02-29\r\n@1 p\r\n+999999999999 P\r\n' >"$p/bom-crlf.txt"

# --- fuzz_mazes: maze sources as the editor reads them, shipped ones and a broken one.
p=$corpus/fuzz_mazes
mkdir -p "$p"
cp "$root"/data/levels/01-*.txt "$root"/data/levels/02-*.txt "$root"/data/levels/06-*.txt "$p/"
sed -e '4s/#/=/' -e '6s/\./#/3' -e 's/^tunnel.*/tunnel 3 99/' "$root"/data/levels/02-*.txt >"$p/broken.txt"

du -sh "$corpus"/* | sed "s|$corpus/||"
