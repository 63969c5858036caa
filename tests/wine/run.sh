#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: run.sh PREFIX PROGRAM [ARGUMENT...]. The build
# keeps a Wine prefix of its own (PREFIX, created on first use).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
prefix=$1
shift
ensure_prefix "$prefix"
wine_environment "$prefix"
exec wine "$@"
