#!/usr/bin/env bash
# Sets up, builds and runs the game or its tests on Debian 12 / Ubuntu.
#   ./build.sh play [game options]   install what the game needs, build it, start it
#   ./build.sh test                  install everything, build, run every test stage (as CI);
#                                    each stage's log in build/logs/, a table at the end
#   ./build.sh quick                 the release build's tests only
#   ./build.sh web                   the browser page in build/web/site/, with its gzipped size
#   ./build.sh deb                   the Debian packages, build/deb/vorbalix_VERSION_ARCH.deb and
#                                    build/deb/vorbalix-hall_VERSION_ARCH.deb
#   ./build.sh hall [hall options]   the game page and the hall of fame on http://localhost:8080/
#   ./build.sh packages play|test    the packages that command installs
# VORBALIX_STAGES="static web" ./build.sh test runs only those stages of the test command.
set -euo pipefail
cd "$(dirname "$0")"

# What each command installs, in groups by what needs them. A new program or stage adds its
# packages to the group that needs them, or a group of its own named in the commands below.
# The programs and their data files: what a player needs to build and play.
GAME_PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev
               nettle-dev)
# The test suite and the benchmarks, the window tests under Xvfb.
SUITE_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev
                xvfb xauth xdotool x11-apps x11-xkb-utils imagemagick)
# The static checks and the fuzzers (libFuzzer comes with clang).
CHECK_PACKAGES=(clang libclang-rt-14-dev clang-format clang-tidy-14 cppcheck shellcheck)
# The page: its build and its tests in chromium (npm comes with some builds of nodejs; Debian's
# is a package of its own).
WEB_PACKAGES=(emscripten nodejs chromium)
command -v npm >/dev/null || WEB_PACKAGES+=(npm)
# The Debian packages and their checks: the hall's package is built with the hall's libraries
# and the game page it serves (Emscripten), and its check asks the unpacked hall over HTTP
# (curl) and has systemd read its unit.
DEB_PACKAGES=(lintian appstream desktop-file-utils mandoc dpkg-dev fakeroot
              libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev emscripten nodejs
              curl systemd)
# The hall of fame (vorbalix-hall): HTTP, JSON, SQLite, PostgreSQL's client, and the server the
# hall's tests start.
HALL_PACKAGES=(libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev
               postgresql)
# The test command: all of them.
TEST_PACKAGES=("${GAME_PACKAGES[@]}" "${SUITE_PACKAGES[@]}" "${CHECK_PACKAGES[@]}"
               "${WEB_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${HALL_PACKAGES[@]}")

# install_missing PACKAGE...: installs those that are not installed yet.
install_missing() {
  local missing=()
  for p in "$@"; do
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

# The programs and their data only, for playing: no tests and no benchmarks, so that neither
# their packages nor their build stand between a clone and the first window.
build_play() {
  cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORBALIX_TESTS=OFF \
    -DVORBALIX_BENCH=OFF -DVORBALIX_HALL=OFF >/dev/null
  cmake --build build/play -j "$(nproc)"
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

# The stages of the test command, run by tools/stages.sh: each one's whole output goes to
# build/logs/NAME.log, and the console shows only the end of a stage that failed.
# shellcheck source=tools/stages.sh
source tools/stages.sh
# ctest prints at most this many bytes of a failing test's output (the rest is cut).
CTEST_OUTPUT_BYTES=16384

stage_release() {
  build release
  ctest --preset release -j "$(nproc)" -LE soak --test-output-size-failed "$CTEST_OUTPUT_BYTES"
}
stage_asan() {
  build asan
  ctest --preset asan -j "$(nproc)" --test-output-size-failed "$CTEST_OUTPUT_BYTES"
}
stage_static() { bash tools/static-checks.sh; }
stage_fuzz() { bash fuzz/run.sh "${VORBALIX_FUZZ_SECONDS:-60}"; }
stage_relocate() { bash tools/package.sh relocate build/release; }
stage_package() { bash tools/package.sh check; }
stage_web() {
  build_web
  cd tests/web
  npm ci --no-audit --no-fund --silent
  node --test page.test.js device.test.js replays.test.js
}

cmd=${1:-play}
shift || true
case "$cmd" in
  play)
    install_missing "${GAME_PACKAGES[@]}"
    build_play
    exec build/play/src/vorbalix "$@"
    ;;
  test)
    # Everything CI proves, one stage after another, each run whatever the others gave: the
    # suite in a release build (unit and scenario tests, the real window under Xvfb, crash
    # safety, the damaged-files matrix), the whole suite again under AddressSanitizer and
    # UndefinedBehaviorSanitizer with the short soak, the static checks, every fuzz target for a
    # minute, the installation moved elsewhere, the Debian package with lintian, unpacked and
    # run, and the browser page in chromium against the release build's headless screens.
    install_missing "${TEST_PACKAGES[@]}"
    for stage in ${VORBALIX_STAGES:-release asan static fuzz relocate package web}; do
      run_stage "$stage"
    done
    report_stages
    ;;
  packages)
    # What a command installs, one package a line (apt-get install -s $(./build.sh packages play)
    # shows what a machine still lacks for it).
    case ${1:-} in
      play) printf '%s\n' "${GAME_PACKAGES[@]}" ;;
      test) printf '%s\n' "${TEST_PACKAGES[@]}" ;;
      *) echo "usage: $0 packages play|test" >&2; exit 2 ;;
    esac
    ;;
  quick)
    # The suite in a release build only, for a quick look while working.
    install_missing "${GAME_PACKAGES[@]}" "${SUITE_PACKAGES[@]}"
    build release
    ctest --preset release -j "$(nproc)" -LE soak
    ;;
  web)
    install_missing "${GAME_PACKAGES[@]}" "${SUITE_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    build_web
    ;;
  hall)
    # The game page and the hall on the embedded database; --listen, --database, --site and the
    # rest of vorbalix-hall's options go through.
    install_missing "${GAME_PACKAGES[@]}" "${SUITE_PACKAGES[@]}" "${WEB_PACKAGES[@]}" \
      "${HALL_PACKAGES[@]}"
    build_web
    exec build/release/src/vorbalix-hall "$@"
    ;;
  deb)
    install_missing "${GAME_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    bash tools/package.sh build
    ;;
  *)
    echo "usage: $0 play [game options] | test | quick | web | deb | hall [hall options]" \
      "| packages play|test" >&2
    exit 2
    ;;
esac
