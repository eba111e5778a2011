#!/usr/bin/env bash
# Static checks of the game's own code: the format (.clang-format), the order of the libraries
# (src/layers.txt), shellcheck over every shell script, eslint over the page's JavaScript,
# clang-tidy (checks in .clang-tidy) and cppcheck over src/ and tools/, the SDL backend included,
# and a build of everything (game, tools, tests, benchmarks) with warnings as errors, by GCC and
# by Clang. Exits non-zero on any finding.
#   tools/static-checks.sh            configure build-static/ and run them all
# Needs the build's packages (see build.sh) and the Debian packages clang-tidy-14, cppcheck, npm
# and shellcheck (eslint comes from the npm registry, locked); run as root, it installs the
# Debian ones when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${STATIC_BUILD_DIR:-$root/build-static}
jobs=$(nproc)

install_missing() {
  local missing=()
  command -v clang-tidy-14 >/dev/null || missing+=(clang-tidy-14)
  command -v cppcheck >/dev/null || missing+=(cppcheck)
  command -v clang-format >/dev/null || missing+=(clang-format)
  command -v shellcheck >/dev/null || missing+=(shellcheck)
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "static-checks: missing ${missing[*]} (apt-get install ${missing[*]})" >&2
    exit 2
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

configure() {
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  # Only a compilation database is needed: no generated header is included by the sources.
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DVORBALIX_SDL=ON -DVORBALIX_TESTS=OFF -DVORBALIX_BENCH=OFF -DVORBALIX_FUZZ=OFF \
    -DVORBALIX_SANITIZE=OFF >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 2
  }
  rm -f "$build.configure.log"
}

# One clang-tidy per source of the database, in parallel, each into its own log so that the
# reports do not interleave; prints the reports and the count, and fails on any finding.
run_clang_tidy() {
  local logs
  logs=$(mktemp -d)
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep -E "^$root/(src|tools)/" | sort -u >"$logs/files"
  if [ ! -s "$logs/files" ]; then
    echo "static-checks: no sources found in $build/compile_commands.json" >&2
    return 2
  fi
  local status=0
  # shellcheck disable=SC2016 # expanded by the inner sh, one source at a time
  LOGS=$logs BUILD=$build xargs -a "$logs/files" -P "$jobs" -I{} sh -c \
    'clang-tidy-14 --quiet -p "$BUILD" "$1" >"$LOGS/$(echo "$1" | tr / _).log" 2>&1' _ {} ||
    status=$?
  cat "$logs"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true
  local findings
  findings=$(cat "$logs"/*.log | grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' | sort -u |
    wc -l)
  echo "clang-tidy: $findings finding(s) in $(wc -l <"$logs/files") files"
  rm -rf "$logs"
  [ "$findings" -eq 0 ] && [ "$status" -eq 0 ]
}

# clang-tidy over the browser build's own code: the page's backend (src/platform/web/) and every
# source it compiles with VORBALIX_HAVE_WEB, from the compilation database of the web preset in
# $build-web. The host's clang-tidy cannot run em++, so Emscripten's target, system root and
# defines (em++ --cflags) go in front of each command. On that target clang-tidy 14 takes every
# extern declaration in a header for a dynamically initialised variable:
# bugprone-dynamic-static-initializers reads the same headers in the native pass.
run_clang_tidy_web() {
  local web=$build-web logs flag flags=() status=0 findings
  if ! command -v em++ >/dev/null; then
    echo "static-checks: no em++ for the web pass (apt-get install emscripten)" >&2
    return 2
  fi
  cmake --preset web -B "$web" >"$web.configure.log" 2>&1 || {
    cat "$web.configure.log" >&2
    return 2
  }
  rm -f "$web.configure.log"
  for flag in $(em++ -fexceptions --cflags | sed -E 's/-mllvm [^ ]+//g'); do
    flags+=("--extra-arg-before=$flag")
  done
  logs=$(mktemp -d)
  awk -v src="$root/src/" '/"command":/ { web = index($0, "VORBALIX_HAVE_WEB") > 0 }
    /"file":/ { sub(/^ *"file": "/, ""); sub(/",?$/, "")
      if (index($0, src) == 1 && (web || index($0, src "platform/web/") == 1)) print }' \
    "$web/compile_commands.json" | sort -u >"$logs/files"
  # shellcheck disable=SC2016 # expanded by the inner sh, one source at a time
  LOGS=$logs xargs -a "$logs/files" -P "$jobs" -I{} sh -c \
    'f=$1; shift; clang-tidy-14 --quiet "$@" "$f" >"$LOGS/$(echo "$f" | tr / _).log" 2>&1' _ {} \
    -p "$web" --checks=-bugprone-dynamic-static-initializers "${flags[@]}" || status=$?
  cat "$logs"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true
  findings=$(cat "$logs"/*.log | grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' | sort -u |
    wc -l)
  echo "clang-tidy (web): $findings finding(s) in $(wc -l <"$logs/files") files"
  [ -s "$logs/files" ] || status=2
  rm -rf "$logs"
  [ "$findings" -eq 0 ] && [ "$status" -eq 0 ]
}

run_cppcheck() {
  local out status=0
  out=$(mktemp)
  cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++20 -I src -I tools --suppress=missingIncludeSystem -j "$jobs" -q \
    src tools 2>"$out" || status=$?
  cat "$out"
  echo "cppcheck: $(grep -c -E '^[^ :]+:[0-9]+:[0-9]+: (error|warning|performance|portability|style): ' "$out" || true) finding(s)"
  rm -f "$out"
  [ "$status" -eq 0 ]
}

# Everything built with -Werror (VORBALIX_WERROR) by one compiler: $1 is gcc or clang.
run_werror() {
  local cc=$1 cxx dir log status=0
  cxx=$([ "$cc" = clang ] && echo clang++ || echo g++)
  dir=$build-werror-$cc
  log=$(mktemp)
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  CC=$cc CXX=$cxx cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DVORBALIX_WERROR=ON -DVORBALIX_SDL=ON -DVORBALIX_TESTS=ON -DVORBALIX_BENCH=ON \
    -DVORBALIX_FUZZ=OFF -DVORBALIX_SANITIZE=OFF >"$log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" >>"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "-Werror build ($cc): clean"
  else
    grep -E '(warning|error):' "$log" | sort -u || tail -n 30 "$log"
    echo "-Werror build ($cc): FAILED (the log: $dir)"
  fi
  rm -f "$log"
  return "$status"
}

# Every C++ file of the repository in the .clang-format style.
run_format() {
  local status=0
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror || status=$?
  [ "$status" -eq 0 ] && echo "clang-format: clean" || echo "clang-format: files off the style"
  return "$status"
}

# Every shell script of the repository (by name or by its #! line) through shellcheck.
run_shellcheck() {
  local scripts=() file status=0
  while IFS= read -r file; do
    case $file in
    *.sh) scripts+=("$file") ;;
    *) head -n 1 "$file" 2>/dev/null | grep -qE '^#!.*\b(ba|da)?sh\b' && scripts+=("$file") ;;
    esac
  done < <(git ls-files)
  shellcheck "${scripts[@]}" || status=$?
  [ "$status" -eq 0 ] && echo "shellcheck: ${#scripts[@]} scripts clean" ||
    echo "shellcheck: findings in the scripts above"
  return "$status"
}

# The page's JavaScript, its benchmark and its browser tests through eslint, installed from the
# lock file of tools/lint/ (tools/lint/eslint.config.js says which rules and why).
run_eslint() {
  local status=0
  (cd tools/lint && npm ci --no-audit --no-fund --silent) || {
    echo "eslint: cannot install it from tools/lint/package-lock.json" >&2
    return 2
  }
  tools/lint/node_modules/.bin/eslint --config tools/lint/eslint.config.js --no-warn-ignored \
    src/platform/web/*.js bench/*.js tests/web/*.js || status=$?
  [ "$status" -eq 0 ] && echo "eslint: no errors" || echo "eslint: errors in the files above"
  return "$status"
}

install_missing
configure
failed=0
run_format || failed=1
bash tools/check-layers.sh src || failed=1
run_shellcheck || failed=1
run_eslint || failed=1
run_clang_tidy || failed=1
run_clang_tidy_web || failed=1
run_cppcheck || failed=1
run_werror gcc || failed=1
run_werror clang || failed=1
if [ "$failed" -ne 0 ]; then
  echo "static-checks: FAILED"
  exit 1
fi
echo "static-checks: clean"
