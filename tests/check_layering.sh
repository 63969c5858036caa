#!/usr/bin/env bash
# Checks the parameter library's layering on its sources: the catalogue (what the variables are)
# includes nothing of the access layer (registers, transfers) or of the library's state; the access
# layer's components are handed what they use and never include the library's state; the logic
# update stands on the access layer, never the other way round; and only the drive link talks to
# the link library. Prints each offending include and fails on any.
set -uo pipefail
root=${1:?usage: check_layering.sh <source root>}
cd "$root/tamrix" || exit 2
status=0

report() {  # rule, then grep -n output lines
  local rule=$1 hits=$2
  [ -z "$hits" ] && return
  echo "$rule:"
  echo "$hits" | sed 's/^/  /'
  status=1
}

report "catalogue/ includes the access layer or the library's state" \
  "$(grep -rnE '#include "tamrix/(access/|library\.h|link/|feedback/|update/)' catalogue || true)"
report "access/ includes the library's state (its components are handed what they use)" \
  "$(grep -rnE '#include "tamrix/library\.h"' access || true)"
report "access/ includes the logic update, which includes access/" \
  "$(grep -rnE '#include "tamrix/update/' access || true)"
report "only link/drive_link.cpp reaches the link library" \
  "$(grep -rnE '#include [<"](commtamrix\.h|commtamrix/)' . ../status | grep -v '^\./link/drive_link\.cpp:' || true)"
report "the link library's C functions are called outside the drive link" \
  "$(grep -rnwE '(GetVarFromFPGA|PutVarToFPGA|GetVarFromEEPROM|PutVarToEEPROM|InitComPort|GetCommType|ChangeBaudRate|FlushPort|SendISPByte|GetISPStatus|InitRinglink|KillRinglink|NVEraseUnit|NVErase|ChangeGetSleepTime|CommTamrixVersion|CommXQLVersion|GetMaxNumRinglinkAxes)\(' \
     --include='*.cpp' --include='*.h' . | grep -v '^\./link/drive_link\.cpp:' || true)"

[ $status -eq 0 ] && echo "layering holds: catalogue/ apart from access/, access/ apart from the library state and update/, one drive link"
exit $status
