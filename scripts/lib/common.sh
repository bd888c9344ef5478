# Shared by scripts/run and scripts/test: the Debian packages the build needs,
# installed when missing (as root or through sudo), and the build itself.
set -euo pipefail

HALYARD_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev libfreetype-dev libpng-dev libsdl2-dev g++-mingw-w64-i686
  fonts-wine fonts-dejavu-core python3 python3-pil)

ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo -n"
    else
      echo "Missing Debian packages: ${missing[*]}" >&2
      echo "Install them (apt-get install ${missing[*]}) or run this as root." >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q "${missing[@]}" </dev/null ||
    { $sudo apt-get update -q </dev/null && $sudo apt-get install -y -q "${missing[@]}" </dev/null; }
}

# build PRESET [targets...]
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" ${1:+--target "$@"}
}
