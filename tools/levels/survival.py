#!/usr/bin/env python3
# How long a random player lasts on one maze: seeded scripts through the headless game.
#
#   tools/levels/survival.py GAME DATA-DIR MAZE [RUNS] [--gaps LO,HI]
#
# Each run copies DATA-DIR's data files into a scratch directory with maze MAZE alone as
# levels.dat, starts a new game from the menu and presses a random cursor key every LO-HI ms
# (seeded by the run's number). The hero is caught when the caught cue plays (100 Hz, then
# 90 Hz); the game is over at the last catch. Prints the median and mean virtual seconds from
# the new game to the game over, and how many runs were still playing after ten minutes.
import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile

START_MS = 30000  # the title show is over and the menu waits: Enter starts a new game
PLAY_MS = 600000
RECORD_BYTES = 403


def run(game, data, maze, seed, gaps):
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as d:
        for name in os.listdir(data):
            if name.endswith(".dat") and name not in ("top.dat", "games.dat"):
                shutil.copy(os.path.join(data, name), d)
        with open(os.path.join(data, "levels.dat"), "rb") as f:
            records = f.read()
        with open(os.path.join(d, "levels.dat"), "wb") as f:
            f.write(records[(maze - 1) * RECORD_BYTES:maze * RECORD_BYTES])
        lines = [f"seed {seed}", "date 2001-03-05", f"@{START_MS} Enter"]
        t, end = START_MS + 4000, START_MS + PLAY_MS
        while t < end:
            lines.append(f"@{t} {rng.choice(['Up', 'Down', 'Left', 'Right'])}")
            t += rng.randint(*gaps)
        script, log = os.path.join(d, "s.txt"), os.path.join(d, "sound.log")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([game, "--headless", "--dir", d, "--script", script, "--sound-log", log,
                        "--max-ms", str(end)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(log) as f:
            tones = [(float(ms), int(hz)) for ms, hz in (line.split() for line in f) if hz != "0"]
    catches = [tones[i][0] for i in range(len(tones) - 1)
               if tones[i][1] == 100 and tones[i + 1][1] == 90]
    first = next((ms for ms, _ in tones if ms >= START_MS), START_MS)
    over = len(catches) >= 4 and catches[-1] < end - 60000
    return (catches[-1] - first) / 1000 if over else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("game")
    p.add_argument("data")
    p.add_argument("maze", type=int)
    p.add_argument("runs", type=int, nargs="?", default=40)
    p.add_argument("--gaps", default="150,700")
    a = p.parse_args()
    gaps = tuple(int(v) for v in a.gaps.split(","))
    times = [run(a.game, a.data, a.maze, seed, gaps) for seed in range(1, a.runs + 1)]
    over = [t for t in times if t is not None]
    median = f"{statistics.median(over):.1f}" if over else "-"
    mean = f"{statistics.mean(over):.1f}" if over else "-"
    print(f"maze {a.maze}: {len(over)} of {a.runs} games over, median {median} s, mean {mean} s;"
          f" {a.runs - len(over)} still playing after {PLAY_MS // 60000} min")


if __name__ == "__main__":
    main()
