#!/usr/bin/env bash
# Sets up, builds and runs the game or its tests on Debian 12 / Ubuntu.
#   ./build.sh play [game options]   install what is missing, build, start the game
#   ./build.sh test                  install what is missing, build, run every test (as CI)
#   ./build.sh quick                 the release build's tests only
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          clang-format clang-tidy-14 cppcheck xvfb xauth xdotool x11-apps x11-xkb-utils imagemagick)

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
    # and every fuzz target for a minute.
    install_missing
    build release
    ctest --preset release -j "$(nproc)" -LE soak
    build asan
    ctest --preset asan -j "$(nproc)"
    bash tools/static-checks.sh
    bash fuzz/run.sh "${VORBALIX_FUZZ_SECONDS:-60}"
    ;;
  quick)
    # The suite in a release build only, for a quick look while working.
    install_missing
    build release
    ctest --preset release -j "$(nproc)" -LE soak
    ;;
  *)
    echo "usage: $0 play [game options] | test | quick" >&2
    exit 2
    ;;
esac
