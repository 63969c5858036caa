# The Wine prefix of a build, sourced by the scripts here. Wine says nothing of its own and never
# offers to install Mono or Gecko. Tests run side by side; the first of them creates the prefix
# while the others wait for it. Wine takes only an absolute prefix; a relative one is made so.

# wine_environment PREFIX: exports what every Wine run in PREFIX needs.
wine_environment() {
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  WINEPREFIX=$(realpath -m "$1")
}

# ensure_prefix PREFIX: creates the prefix (with its dosdevices/ folder) unless it is there.
ensure_prefix() {
  local prefix
  prefix=$(realpath -m "$1")
  [ -f "$prefix/system.reg" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  (
    wine_environment "$prefix"
    flock 9
    [ -f "$prefix/system.reg" ] || wineboot --init >/dev/null 2>&1 || true
    # wineboot returns before the prefix's registry has been written out.
    wineserver --wait
  ) 9>"$prefix.lock"
  [ -f "$prefix/system.reg" ] || { echo "could not create the Wine prefix $prefix" >&2; return 1; }
}

