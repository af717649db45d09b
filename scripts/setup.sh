#!/usr/bin/env bash
# usage: scripts/setup.sh [--verbose] [<build folder>]
#   Installs the Debian packages the build needs (only the missing ones), then configures and builds.
#   It says what it does in a line each ("installing N Debian packages", "configuring <folder>",
#   "building (N steps)", then ninja's progress line on a terminal) and nothing when nothing needs
#   doing; apt's and the build's whole output goes to logs/ in the build folder, named in those lines,
#   and is printed when a step fails.
#   (no argument)      the test build (Debug, ASan + UBSan) in build/
#   <build folder>     the build in that folder instead
#   --verbose          prints apt's and the build's whole output as it comes (so does KQ_VERBOSE=1)
#   KQ_BUILD=release   a Release build for running, with every benchmark and no tests, in build-release/
#   KQ_BUILD=fuzz      the libFuzzer targets (clang, ASan + UBSan), in build-fuzz/
#   KQ_BUILD=clang     every target of the test build and the benchmarks with clang (Debug, ASan + UBSan),
#                      in build-clang/: built, not run
#   KQ_JOBS=N          builds with N jobs (default: every core)
#   KQ_WERROR=1        every compiler warning is an error (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: scripts/setup.sh [--verbose] [<build folder>]  (scripts/setup.sh --help says what each does)" >&2; exit 2; }
folder=""
for argument in "$@"; do
  case "$argument" in
    --verbose) export KQ_VERBOSE=1 ;;
    -h|--help) sed -n '2,/^[^#]/{/^#/!d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    -*) usage ;;
    *) [ -z "$folder" ] || usage; folder=$argument ;;
  esac
done
. scripts/quiet.sh
jobs=${KQ_JOBS:-$(nproc)}
werror=OFF
[ "${KQ_WERROR:-0}" = 1 ] && werror=ON
case "${KQ_BUILD:-test}" in
  release) dir=${folder:-build-release} ;;
  fuzz) dir=${folder:-build-fuzz} ;;
  clang) dir=${folder:-build-clang} ;;
  test) dir=${folder:-build} ;;
  *) echo "setup.sh: KQ_BUILD is test, release, fuzz or clang, not ${KQ_BUILD}" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libplist-dev libsqlite3-dev libicu-dev zlib1g-dev libssl-dev openssl
  llvm-14 llvm-spirv-14 spirv-tools
  nlohmann-json3-dev libcairo2-dev fonts-dejavu-core libical-dev libzip-dev libxml2-dev libxml2-utils unzip
  libsndfile1-dev libasound2-dev
  libprotobuf-dev protobuf-compiler python3 libboost-dev
  libphonenumber-dev jq
  poppler-utils
  libexiv2-dev libturbojpeg0-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
)
# Only the fuzz and clang configurations build with clang (and its sanitizer and libFuzzer runtimes).
if [ "${KQ_BUILD:-test}" = fuzz ] || [ "${KQ_BUILD:-test}" = clang ]; then
  packages+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  echo "installing ${#missing[@]} Debian packages (the output: $dir/logs/packages.log)"
  install_packages() {
    "${sudo_cmd[@]}" apt-get update -qq && "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  }
  quiet_run "$dir/logs/packages.log" install_packages
fi

# Configured on every run (a changed option takes effect); said only the first time.
configure() {
  [ -f "$dir/build.ninja" ] || echo "configuring $dir (the output: $dir/logs/configure.log)"
  quiet_run "$dir/logs/configure.log" cmake -S . -B "$dir" -G Ninja "$@"
}
case "${KQ_BUILD:-test}" in
  release)
    configure -DCMAKE_BUILD_TYPE=Release -DKQ_SANITIZE=OFF -DKQ_BUILD_TESTS=OFF -DKQ_BUILD_BENCHMARKS=ON \
      -DKQ_WERROR=$werror
    quiet_build "$dir" -j "$jobs" ;;
  fuzz)
    configure -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DKQ_FUZZ=ON \
      -DKQ_WERROR=$werror
    quiet_build "$dir" -j "$jobs" --target fuzz_all ;;
  clang)
    # What only clang warns about or only its sanitizers' link refuses comes out here.
    configure -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
      -DKQ_SANITIZE=ON -DKQ_BUILD_BENCHMARKS=ON -DKQ_WERROR=$werror
    quiet_build "$dir" -j "$jobs" ;;
  *)
    # The benchmarks are the release build's; the test build leaves them out.
    configure -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON -DKQ_BUILD_BENCHMARKS=OFF -DKQ_WERROR=$werror
    quiet_build "$dir" -j "$jobs" ;;
esac
