#!/usr/bin/env bash
# Installs what the build needs (idempotent), then configures and builds.
#   scripts/setup.sh                  the test build (Debug, ASan + UBSan) in build/
#   KQ_BUILD=release scripts/setup.sh a Release build for running, in build-release/
#   KQ_BUILD=fuzz scripts/setup.sh    the libFuzzer targets (clang, ASan + UBSan), in build-fuzz/
#   KQ_BUILD=clang scripts/setup.sh   every target of the test build and the benchmarks with clang
#                                     (Debug, ASan + UBSan), in build-clang/: built, not run
#   KQ_JOBS=N                         build with N jobs (default: every core)
#   KQ_WERROR=1                       every compiler warning is an error (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KQ_JOBS:-$(nproc)}
werror=OFF
[ "${KQ_WERROR:-0}" = 1 ] && werror=ON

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
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${KQ_BUILD:-test}" = release ]; then
  dir=build-release
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_SANITIZE=OFF -DKQ_BUILD_TESTS=OFF -DKQ_BUILD_BENCHMARKS=ON \
    -DKQ_WERROR=$werror
elif [ "${KQ_BUILD:-test}" = clang ]; then
  # What only clang warns about or only its sanitizers' link refuses comes out here.
  dir=build-clang
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DKQ_SANITIZE=ON -DKQ_BUILD_BENCHMARKS=ON -DKQ_WERROR=$werror
elif [ "${KQ_BUILD:-test}" = fuzz ]; then
  dir=build-fuzz
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-16 \
    -DCMAKE_CXX_COMPILER=clang++-16 -DKQ_FUZZ=ON -DKQ_WERROR=$werror
  cmake --build "$dir" -j "$jobs" --target fuzz_all
  exit 0
else
  dir=build
  # The benchmarks are the release build's; the test build leaves them out.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON -DKQ_BUILD_BENCHMARKS=OFF \
    -DKQ_WERROR=$werror
fi
cmake --build "$dir" -j "$jobs"
