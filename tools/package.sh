#!/usr/bin/env bash
# Builds the Debian packages with CPack and proves them: lintian, the metainfo, the desktop entry
# and the manual pages are clean, the game unpacked into a scratch root finds its data and plays
# a headless run from there, and the hall unpacked beside it serves its pages, the game page and
# its health with the unpacked game as its verifier.
#
#   tools/package.sh build    build build/deb/vorbalix_VERSION_ARCH.deb and
#                             build/deb/vorbalix-hall_VERSION_ARCH.deb (with the game page the
#                             hall serves, built by Emscripten in build/deb-web)
#   tools/package.sh check    build it, then check it, and build it again in another folder to
#                             show that both install the same files (what the test command runs)
#   tools/package.sh relocate BUILD_DIR
#                             install that build under a scratch prefix, move the tree elsewhere,
#                             and run the moved program: it finds its data from its own place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/deb
site=$root/build/deb-web/site
cd "$root"

# Configures and builds the package's build in DIR: Debian's own compiler and linker flags
# (hardening included), the games layout under /usr, the hall with the game page of $site.
build_tree() {
  local dir=$1 cflags cxxflags ldflags
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVORBALIX_GAMES_LAYOUT=ON -DVORBALIX_TESTS=OFF -DVORBALIX_BENCH=OFF -DVORBALIX_HALL=ON \
    -DVORBALIX_HALL_SITE="$site" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_STRIP="$root/packaging/strip.sh" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# The game page for the hall's package: the browser build of the web preset, with the data files
# the package's own build made.
build_site() {
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} cmake --preset web -B "$(dirname "$site")" \
    -DVORBALIX_WEB_DATA="$build/data" -DVORBALIX_BENCH=OFF >/dev/null
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} cmake --build "$(dirname "$site")" -j "$(nproc)"
}

build_package() {
  build_tree "$build"
  build_site
  rm -f "$build"/vorbalix_*.deb "$build"/vorbalix-hall_*.deb
  (cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
  deb=$(ls "$build"/vorbalix_*.deb)
  hall_deb=$(ls "$build"/vorbalix-hall_*.deb)
  echo "packages: $deb $hall_deb"
}

check_package() {
  scratch=$(mktemp -d)
  trap 'stop_hall; rm -rf "$scratch"' EXIT
  echo "== lintian"
  # Every tag down to the informational ones is shown; an error or a warning fails. The
  # overrides, each with its reason, are packaging/lintian-overrides.
  lintian --info --display-info --show-overrides --fail-on error,warning "$deb" "$hall_deb"
  echo "== contents"
  local package
  for package in "$deb" "$hall_deb"; do
    dpkg-deb -c "$package" | awk '{print $6}'
    dpkg-deb -f "$package" Package Depends
    dpkg-deb -x "$package" "$scratch/root"
  done
  local r=$scratch/root
  for f in usr/games/vorbalix usr/games/vorbalix-levels usr/share/games/vorbalix/levels.dat \
    usr/share/man/man6/vorbalix.6.gz usr/share/man/man6/vorbalix-levels.6.gz \
    usr/share/doc/vorbalix/copyright usr/share/applications/org.vorbalix.Vorbalix.desktop \
    usr/games/vorbalix-edit usr/games/vorbalix-code \
    usr/share/applications/org.vorbalix.Vorbalix.Editor.desktop \
    usr/share/metainfo/org.vorbalix.Vorbalix.metainfo.xml \
    usr/games/vorbalix-hall usr/share/man/man8/vorbalix-hall.8.gz \
    usr/share/doc/vorbalix-hall/copyright usr/share/doc/vorbalix-hall/changelog.gz \
    usr/lib/systemd/system/vorbalix-hall.service usr/share/games/vorbalix/site/index.html \
    usr/share/games/vorbalix/site/sw.js; do
    [[ -e $r/$f ]] || { echo "package: $f is missing" >&2; exit 1; }
  done
  for size in 16 32 48 64 128 256; do
    [[ -f $r/usr/share/icons/hicolor/${size}x$size/apps/org.vorbalix.Vorbalix.png ]] ||
      { echo "package: the ${size}x$size icon is missing" >&2; exit 1; }
  done
  check_split
  echo "== appstreamcli"
  appstreamcli validate --no-net "$r"/usr/share/metainfo/org.vorbalix.Vorbalix.metainfo.xml
  echo "== desktop-file-validate"
  for entry in "$r"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry"
    echo "$(basename "$entry"): valid"
  done
  echo "== manual pages"
  for page in "$r"/usr/share/man/man6/*.6.gz "$r"/usr/share/man/man8/*.8.gz; do
    zcat "$page" | mandoc -Tlint -W warning
    echo "$(basename "$page"): clean"
  done
  echo "== the unpacked program"
  play_installed "$r/usr/games/vorbalix" "$r/usr/share/games/vorbalix" package
  local game=$scratch/home/.local/share/vorbalix
  [[ -f $game/top.dat && -s $scratch/shot.raw ]] ||
    { echo "package: the headless run left no score table or screen" >&2; exit 1; }
  "$r"/usr/games/vorbalix-levels check "$r/usr/share/games/vorbalix/levels.dat"
  echo "== the unpacked hall"
  check_unit
  serve_installed_hall
  echo "== a second build in another folder installs the same files"
  build_tree "$build-twin" >/dev/null
  DESTDIR=$scratch/one cmake --install "$build" --strip >/dev/null
  DESTDIR=$scratch/two cmake --install "$build-twin" --strip >/dev/null
  diff -r "$scratch/one" "$scratch/two"
  echo "same: $(find "$scratch/one" -type f | wc -l) files"
  echo "package: all checks passed"
}

# The game's package leaves the hall and its libraries out; the hall's holds nothing of the
# game's and needs the game's package of its own version.
check_split() {
  local version
  version=$(dpkg-deb -f "$deb" Version)
  if dpkg-deb -c "$deb" | grep -E 'vorbalix-hall|systemd|/site/'; then
    echo "package: the game's package holds the hall's files above" >&2
    exit 1
  fi
  if dpkg-deb -f "$deb" Depends | grep -E 'libpqxx|libsqlite3'; then
    echo "package: the game's package depends on the hall's libraries" >&2
    exit 1
  fi
  if dpkg-deb -c "$hall_deb" | awk '{print $6}' | grep -E '/usr/games/vorbalix(-edit|-levels|-code)?$|\.dat$'; then
    echo "package: the hall's package holds the game's files above" >&2
    exit 1
  fi
  dpkg-deb -f "$hall_deb" Depends | tr ',' '\n' | grep -qx " *vorbalix (= $version)" ||
    { echo "package: the hall's package does not depend on vorbalix (= $version)" >&2; exit 1; }
}

# The unit starts the installed program, sandboxed: a dynamic user, its state directory, the
# system read-only.
check_unit() {
  local unit=$r/usr/lib/systemd/system/vorbalix-hall.service setting
  grep -q '^ExecStart=/usr/games/vorbalix-hall ' "$unit" ||
    { echo "package: the unit does not start /usr/games/vorbalix-hall" >&2; exit 1; }
  for setting in DynamicUser=yes StateDirectory=vorbalix-hall ProtectSystem=strict; do
    grep -qx "$setting" "$unit" || { echo "package: the unit lacks $setting" >&2; exit 1; }
  done
  # systemd reads it on this machine's units, starting the unpacked program; it names what it
  # finds wrong (an unknown setting, a bad value) on standard error but exits 0 for it.
  local verify=$scratch/unit/vorbalix-hall.service complaints
  mkdir -p "$(dirname "$verify")"
  sed "s|^ExecStart=/usr/games/|ExecStart=$r/usr/games/|" "$unit" >"$verify"
  complaints=$(systemd-analyze verify --man=no "$verify" 2>&1)
  [[ -z $complaints ]] || { echo "$complaints"; echo "package: systemd finds the unit wrong" >&2; exit 1; }
  echo "vorbalix-hall.service: verified"
}

hall_pid=
stop_hall() {
  [[ -z $hall_pid ]] && return 0
  kill "$hall_pid" 2>/dev/null || true
  wait "$hall_pid" 2>/dev/null || true
  hall_pid=
}

# The unpacked hall, with no option but where to listen and its database: it finds the unpacked
# game beside it as its verifier, the shipped data for its table and the game page it serves.
# It answers /healthz, the hall's page and the page, and enters a game the unpacked game kept.
serve_installed_hall() {
  local hall=$r/usr/games/vorbalix-hall base port
  "$hall" --help | grep -q 'vorbalix-hall send REPLAY URL' ||
    { echo "package: vorbalix-hall --help does not run" >&2; exit 1; }
  HOME=$scratch/home XDG_DATA_HOME='' TMPDIR=$scratch "$hall" --listen 127.0.0.1:0 \
    --database "$scratch/hall.sqlite" 2>"$scratch/hall.log" &
  hall_pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$scratch/hall.log")
    [[ -n $port ]] && break
    kill -0 "$hall_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $port ]] || { cat "$scratch/hall.log"; echo "package: the hall did not start" >&2; exit 1; }
  grep -m1 "listening on" "$scratch/hall.log"
  grep -qF "verifiers of $r/usr/games/vorbalix," "$scratch/hall.log" ||
    { echo "package: the hall does not run the unpacked game as its verifier" >&2; exit 1; }
  base=http://127.0.0.1:$port
  curl -fsS "$base/healthz" | grep -q '"ok":true' ||
    { echo "package: /healthz is not healthy" >&2; exit 1; }
  curl -fsS "$base/hall" | grep -q '<html' || { echo "package: no hall page" >&2; exit 1; }
  curl -fsSI "$base/index.html" | grep -qi '^X-Vorbalix-Hall: 1' ||
    { echo "package: the hall does not serve the game page" >&2; exit 1; }
  enter_kept_game "$base"
  stop_hall
}

# A short game played by the unpacked game (a few moves, abandoned, a name typed) keeps a
# replay; the hall enters it with the score the verifier proves, under that name.
enter_kept_game() {
  local base=$1 dir=$scratch/sent answer
  mkdir -p "$dir"
  cp "$r"/usr/share/games/vorbalix/*.dat "$dir"
  printf '%s\n' 'seed 11' 'date 2027-01-03' '@100 Enter' '@300 Enter' '+4500 Left' '+2000 Up' \
    '+2500 Right' '+3000 Down' '+2000 Left' '+9000 Esc' '+500 Enter' '+2000 "Ann"' '+300 Enter' \
    '+2000 Enter' '+1000 end' >"$dir/play.txt"
  HOME=$scratch/home "$r/usr/games/vorbalix" --headless --dir "$dir" --script "$dir/play.txt"
  answer=$(curl -sS --data-binary @"$(ls "$dir"/replays/*.replay)" "$base/api/replays")
  echo "entered: $answer"
  if ! grep -q '"name":"Ann"' <<<"$answer" || ! grep -q '"rank":1' <<<"$answer" ||
    ! grep -Eq '"score":[1-9]' <<<"$answer"; then
    echo "package: the hall did not enter the unpacked game's replay" >&2
    exit 1
  fi
}

# play_installed PROGRAM DATA_DIR WHO: the installed program, run from $scratch with a home of
# its own, names DATA_DIR as its data and plays the title show, a new game and a shot of the
# first maze headless, filling its game directory from there.
play_installed() {
  local program=$1 data=$2 who=$3 where
  mkdir -p "$scratch/home"
  where=$(cd "$scratch" && HOME=$scratch/home XDG_DATA_HOME='' XDG_CONFIG_HOME='' "$program" --where)
  echo "$where"
  grep -qx "data directory: $data" <<<"$where" ||
    { echo "$who: the installed program does not find its data" >&2; exit 1; }
  printf 'seed 7\n@9000 Enter\n+3000 end\n' >"$scratch/play.txt"
  (cd "$scratch" && HOME=$scratch/home XDG_DATA_HOME='' XDG_CONFIG_HOME='' \
    "$program" --headless --script play.txt --screenshot shot.raw)
  cmp "$scratch/home/.local/share/vorbalix/levels.dat" "$data/levels.dat"
}

relocate() {
  local from
  from=$(cd "$1" && pwd)
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cmake --install "$from" --prefix "$scratch/first" >/dev/null
  mv "$scratch/first" "$scratch/moved"
  local program
  for program in "$scratch"/moved/bin/*; do
    if grep -qF "$from" "$program" || grep -qF "$root" "$program"; then
      echo "relocate: $(basename "$program") holds a path of the source or build tree" >&2
      exit 1
    fi
  done
  play_installed "$scratch/moved/bin/vorbalix" "$scratch/moved/share/vorbalix" relocate
  echo "relocate: the moved installation finds its data"
}

case ${1:-check} in
  build) build_package ;;
  check) build_package && check_package ;;
  relocate) [[ $# -eq 2 ]] || { echo "usage: tools/package.sh relocate BUILD_DIR" >&2; exit 2; }
    relocate "$2" ;;
  *) echo "usage: tools/package.sh build|check|relocate BUILD_DIR" >&2; exit 2 ;;
esac
