#!/usr/bin/env bash
# Sets up, builds and runs the game or its tests on Debian 12 / Ubuntu.
#   ./build.sh play [game options]   install what is missing, build, start the game
#   ./build.sh test                  install what is missing, build, run every test (as CI)
#   ./build.sh quick                 the release build's tests only
#   ./build.sh web                   the browser page in build/web/site/, with its gzipped size
#   ./build.sh deb                   the Debian package, build/deb/vorbalix_VERSION_ARCH.deb
#   ./build.sh hall [hall options]   the game page and the hall of fame on http://localhost:8080/
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          clang-format clang-tidy-14 cppcheck xvfb xauth xdotool x11-apps x11-xkb-utils imagemagick
          emscripten nodejs chromium
          lintian appstream desktop-file-utils mandoc dpkg-dev fakeroot)
# The hall of fame (vorbalix-hall): HTTP, JSON, SQLite, PostgreSQL's client, and the server the
# hall's tests start.
PACKAGES+=(libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev libssl-dev postgresql)
# npm comes with some builds of nodejs; Debian's is a package of its own.
command -v npm >/dev/null || PACKAGES+=(npm)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

# The page for the browser: Emscripten links with Debian's node modules (acorn), and ships the
# data files the release build made. Prints what a static host serves, gzipped.
build_web() {
  build release
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} build web
  local total=0 size
  for f in build/web/site/*; do
    size=$(gzip -9c "$f" | wc -c)
    total=$((total + size))
  done
  echo "build/web/site: $(du -sk build/web/site | cut -f1) kB, $((total / 1024)) kB gzipped"
}

cmd=${1:-play}
shift || true
case "$cmd" in
  play)
    install_missing
    build release
    exec build/release/src/vorbalix "$@"
    ;;
  test)
    # Everything CI proves: the suite in a release build (unit and scenario tests, the real
    # window under Xvfb, crash safety, the damaged-files matrix), the whole suite again under
    # AddressSanitizer and UndefinedBehaviorSanitizer with the short soak, the static checks,
    # and every fuzz target for a minute; then the installation moved elsewhere, and the Debian
    # package with lintian, unpacked and run; and the browser page in chromium.
    install_missing
    build release
    ctest --preset release -j "$(nproc)" -LE soak
    build asan
    ctest --preset asan -j "$(nproc)"
    bash tools/static-checks.sh
    bash fuzz/run.sh "${VORBALIX_FUZZ_SECONDS:-60}"
    bash tools/package.sh relocate build/release
    bash tools/package.sh check
    # The page in Debian's chromium, against the release build's headless screens.
    build_web
    (cd tests/web && npm ci --no-audit --no-fund --silent && node --test page.test.js)
    ;;
  quick)
    # The suite in a release build only, for a quick look while working.
    install_missing
    build release
    ctest --preset release -j "$(nproc)" -LE soak
    ;;
  web)
    install_missing
    build_web
    ;;
  hall)
    # The game page and the hall on the embedded database; --listen, --database, --site and the
    # rest of vorbalix-hall's options go through.
    install_missing
    build_web
    exec build/release/src/vorbalix-hall "$@"
    ;;
  deb)
    install_missing
    bash tools/package.sh build
    ;;
  *)
    echo "usage: $0 play [game options] | test | quick | web | deb | hall [hall options]" >&2
    exit 2
    ;;
esac
