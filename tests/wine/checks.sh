# Helpers of the test scripts here, sourced by them.
failures=0

# fail MESSAGE: counts a failed check and says why.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_equal WHAT ACTUAL EXPECTED
expect_equal() {
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}

# end_checks NAME: exits 1 when a check failed, else says that all passed.
end_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
}

# split_variables [VARIABLE=VALUE...] -- PROGRAM [ARG...]: the settings before "--" into the array
# variables, the program and its arguments into the array command.
split_variables() {
  variables=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    variables+=("$1")
    shift
  done
  shift
  command=("$@")
}

# windows_path PATH: how a Windows program under Wine names the Linux path (drive Z: is /).
windows_path() {
  local path
  path=$(realpath -m "$1")
  printf 'Z:%s' "${path//\//\\}"
}

# expect_field WHAT DOCUMENT EXPECTED KEY...: the JSON document's value at the keys equals
# EXPECTED, a JSON text compared as a value (so 0 and 0.0 are one number).
expect_field() {
  local what=$1 document=$2 expected=$3
  shift 3
  python3 - "$document" "$expected" "$@" <<'PYTHON' 2>/dev/null || fail "$what: expected $expected at $*, in: $document"
import json, sys
value = json.loads(sys.argv[1])
for key in sys.argv[3:]:
    value = value[int(key)] if isinstance(value, list) else value[key]
sys.exit(0 if value == json.loads(sys.argv[2]) else 1)
PYTHON
}

# json_field DOCUMENT KEY...: the value at the keys (a number as an index), printed as JSON; empty
# when the document is not JSON or has no such value.
json_field() {
  python3 - "$@" <<'PYTHON' 2>/dev/null
import json, sys
value = json.loads(sys.argv[1])
for key in sys.argv[2:]:
    value = value[int(key)] if isinstance(value, list) else value[key]
print(json.dumps(value))
PYTHON
}
