# Shared by ./run and ./test: installs what is missing, then configures and builds.
# Sourced, not run: the caller sets -euo pipefail.

# What building and playing need.
LUMIO_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libsdl2-dev libxcb1-dev libx11-dev libfontconfig-dev libebur128-dev
  fonts-arphic-uming fonts-dejavu-core qt6-translations-l10n
)
# What the test suite needs besides.
LUMIO_TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  python3 xvfb xdotool x11-utils x11-apps libxcb-xtest0-dev
  desktop-file-utils appstream
  python3-pyatspi at-spi2-core dbus-daemon dbus-x11
  clang libclang-rt-14-dev clang-tidy clang-format cppcheck
  linux-perf
)

lumio_install_packages() {
  local missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# lumio_build_game <folder>: only the program with its pictures and sounds. A new folder is
# configured without the tests, so playing needs no GoogleTest; an existing one keeps its choice.
lumio_build_game() {
  local folder=$1
  local options=()
  [ -f "$folder/CMakeCache.txt" ] || options=(-DBUILD_TESTING=OFF)
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$folder" -j"$(nproc)" --target Lumio
}

# lumio_build <folder> [cmake options...]
lumio_build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)"
}
