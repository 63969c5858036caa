# The Debian packages the build needs, installed when missing (sourced by test.sh and demo.sh).
TAMRIX_PACKAGES=(cmake ninja-build g++ binutils libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libcpp-httplib-dev libtoml11-dev help2man pkgconf libffi-dev clang libclang-rt-14-dev python3 python3-venv python3-pip)
# The Windows build and its tests under Wine: the MinGW-w64 cross compiler for 32-bit Windows,
# its tools (widl), Wine with its 32-bit loader, which comes from the i386 architecture, and the
# system IDL files widl reads for the automation server's type library (libwine-dev).
TAMRIX_WINDOWS_PACKAGES=(g++-mingw-w64-i686 mingw-w64-tools wine wine32:i386 libwine-dev)

# ensure_packages [PACKAGE...]: installs those of the packages (TAMRIX_PACKAGES when none are
# named) that are missing. A package of another architecture (name:arch) has that architecture
# added to dpkg first.
ensure_packages() {
  local wanted=("$@") missing=() p
  [ ${#wanted[@]} -eq 0 ] && wanted=("${TAMRIX_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local arch
  for p in "${missing[@]}"; do
    [[ "$p" == *:* ]] || continue
    arch=${p#*:}
    dpkg --print-architecture | grep -qx "$arch" && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
  done
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
