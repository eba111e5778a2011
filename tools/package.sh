#!/usr/bin/env bash
# Builds the Debian package with CPack and proves it: lintian, the metainfo, the desktop entry and
# the manual pages are clean, and the program unpacked into a scratch root finds its data and
# plays a headless run from there.
#
#   tools/package.sh build    build build/deb/vorbalix_VERSION_ARCH.deb
#   tools/package.sh check    build it, then check it, and build it again in another folder to
#                             show that both install the same files (what the test command runs)
#   tools/package.sh relocate BUILD_DIR
#                             install that build under a scratch prefix, move the tree elsewhere,
#                             and run the moved program: it finds its data from its own place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/deb
cd "$root"

# Configures and builds the package's build in DIR: Debian's own compiler and linker flags
# (hardening included), the games layout under /usr.
build_tree() {
  local dir=$1 cflags cxxflags ldflags
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVORBALIX_GAMES_LAYOUT=ON -DVORBALIX_TESTS=OFF -DVORBALIX_BENCH=OFF -DVORBALIX_HALL=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_STRIP="$root/packaging/strip.sh" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

build_package() {
  build_tree "$build"
  rm -f "$build"/vorbalix_*.deb
  (cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
  deb=$(ls "$build"/vorbalix_*.deb)
  echo "package: $deb"
}

check_package() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "== lintian"
  # Every tag down to the informational ones is shown; an error or a warning fails. The
  # overrides, each with its reason, are packaging/lintian-overrides.
  lintian --info --display-info --show-overrides --fail-on error,warning "$deb"
  echo "== contents"
  dpkg-deb -c "$deb" | awk '{print $6}'
  dpkg-deb -f "$deb" Depends
  dpkg-deb -x "$deb" "$scratch/root"
  local r=$scratch/root
  for f in usr/games/vorbalix usr/games/vorbalix-levels usr/share/games/vorbalix/levels.dat \
    usr/share/man/man6/vorbalix.6.gz usr/share/man/man6/vorbalix-levels.6.gz \
    usr/share/doc/vorbalix/copyright usr/share/applications/org.vorbalix.Vorbalix.desktop \
    usr/games/vorbalix-edit usr/games/vorbalix-code \
    usr/share/applications/org.vorbalix.Vorbalix.Editor.desktop \
    usr/share/metainfo/org.vorbalix.Vorbalix.metainfo.xml; do
    [[ -e $r/$f ]] || { echo "package: $f is missing" >&2; exit 1; }
  done
  for size in 16 32 48 64 128 256; do
    [[ -f $r/usr/share/icons/hicolor/${size}x$size/apps/org.vorbalix.Vorbalix.png ]] ||
      { echo "package: the ${size}x$size icon is missing" >&2; exit 1; }
  done
  echo "== appstreamcli"
  appstreamcli validate --no-net "$r"/usr/share/metainfo/org.vorbalix.Vorbalix.metainfo.xml
  echo "== desktop-file-validate"
  for entry in "$r"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry"
    echo "$(basename "$entry"): valid"
  done
  echo "== manual pages"
  for page in "$r"/usr/share/man/man6/*.6.gz; do
    zcat "$page" | mandoc -Tlint -W warning
    echo "$(basename "$page"): clean"
  done
  echo "== the unpacked program"
  play_installed "$r/usr/games/vorbalix" "$r/usr/share/games/vorbalix" package
  local game=$scratch/home/.local/share/vorbalix
  [[ -f $game/top.dat && -s $scratch/shot.raw ]] ||
    { echo "package: the headless run left no score table or screen" >&2; exit 1; }
  "$r"/usr/games/vorbalix-levels check "$r/usr/share/games/vorbalix/levels.dat"
  echo "== a second build in another folder installs the same files"
  build_tree "$build-twin" >/dev/null
  DESTDIR=$scratch/one cmake --install "$build" --strip >/dev/null
  DESTDIR=$scratch/two cmake --install "$build-twin" --strip >/dev/null
  diff -r "$scratch/one" "$scratch/two"
  echo "same: $(find "$scratch/one" -type f | wc -l) files"
  echo "package: all checks passed"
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
