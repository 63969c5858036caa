#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and builds a client against it both ways: with
# find_package(Tamrix) and with pkg-config. Each client must run and see the libraries.
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

cmake -S "$source" -B "$scratch/cmake-client" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/cmake-client" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/cmake-client/client"

export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
cc -o "$scratch/pkg-client" "$source/client.c" $(pkg-config --cflags --libs tamrix) \
  -Wl,-rpath,"$scratch/prefix/lib"
"$scratch/pkg-client"

# The installed tool finds its libraries and the simulator beside it.
"$scratch/prefix/bin/tamrix" --sim --json get KVP >/dev/null
# Its manual page and bash completion are installed where man and bash-completion find them,
# and agree with the installed tool.
"$source/../integration/tool_packaging_test.sh" "$scratch/prefix/bin/tamrix" \
  "$scratch/prefix/share/man/man1/tamrix.1" "$scratch/prefix/share/bash-completion/completions/tamrix"
readelf -d "$scratch/prefix/lib/libtamrix.so" | grep -q 'SONAME.*libtamrix.so.1'
# The installed server registers itself from where it is installed.
TAMRIX_REGISTRY="$scratch/registry" "$scratch/prefix/bin/tamrixcom-register" --quiet \
  "$scratch/prefix/lib/libtamrixcom.so"
grep -q "$scratch/prefix/lib/libtamrixcom.so" "$scratch/registry/HKEY_CLASSES_ROOT.json"
pkg-config --exists tamrixcom tamrixrt
# The installed Python client creates the registered object from the installed tree.
if command -v python3 >/dev/null; then
  TAMRIX_REGISTRY="$scratch/registry" python3 -c "
import ctypes, sys
sys.path.insert(0, '$scratch/prefix/share/tamrix/python')
import tamrixcom
count = ctypes.CDLL('$scratch/prefix/lib/libtamrix.so').GetVarNum_Tamrix()
with tamrixcom.Dispatch('TamrixCom.Tamrix') as t:
    assert t.GetVarNum() == count, (t.GetVarNum(), count)
"
fi
echo "installed tree serves clients through CMake and pkg-config"
