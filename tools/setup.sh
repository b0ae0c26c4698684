# Shared by ./run and ./test: installs what is missing, then configures and builds.
# Sourced, not run: the caller sets -euo pipefail.

LUMIO_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libsdl2-dev libxcb1-dev libebur128-dev
  fonts-arphic-uming
  libgtest-dev libgmock-dev
  xvfb xdotool x11-utils x11-apps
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

# lumio_build <folder> [cmake options...]
lumio_build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)"
}
