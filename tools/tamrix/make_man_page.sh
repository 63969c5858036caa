#!/bin/sh
# Writes the manual page of the tamrix tool from its own help: help2man makes the page from
# `tamrix --help` and the first line of `tamrix --version` (the rest, the libraries' versions,
# would otherwise run on into the page's last section), and the help of every verb and sub-verb
# goes into its VERBS section, so the page says what the program says. EXAMPLES and FILES are
# written here. Usage: make_man_page.sh TOOL HELP2MAN OUT
set -eu
tool=$1 help2man=$2 out=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The help as a user sees it: the program called "tamrix", not by its path in the build.
cat >"$scratch/tamrix" <<WRAPPER
#!/bin/bash
exec -a tamrix "$tool" "\$@"
WRAPPER
chmod +x "$scratch/tamrix"
cd "$scratch"

verbs_of() {  # the sub-verbs that `tamrix WORDS... --help` lists
  ./tamrix "$@" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'
}

# One verb's help without the global options every verb repeats, as preformatted roff.
verb_section() {
  echo ".SS $*"
  echo ".nf"
  ./tamrix "$@" --help | sed '/^Global options/,$d' | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/"
  echo ".fi"
}

{
  echo "[VERBS]"
  for verb in $(verbs_of); do
    verb_section "$verb"
    for sub in $(verbs_of "$verb"); do verb_section "$verb" "$sub"; done
  done
  cat <<'SECTIONS'
[EXAMPLES]
.TP
.B tamrix ports
The serial devices and the COM number of each.
.TP
.B tamrix \-\-port 1 info
The drive's model, logic version, serial number, operating mode and fault.
.TP
.B tamrix \-\-sim describe KVP
A variable's unit, range, default and flags, and why the drive does not use it now.
.TP
.B tamrix \-\-device /dev/ttyUSB0 set KVP=0.05
Writes a gain and shows it read back as the drive holds it.
.TP
.B tamrix \-\-sim monitor VelFB IFB \-\-interval 0.1 \-\-csv
A round of readings every 0.1 s until Ctrl-C, as comma-separated lines.
.TP
.B tamrix \-\-sim monitor VelFB \-\-duration 60 \-\-plot run.svg
A minute of readings, then their time plot.
.TP
.B tamrix \-\-device /dev/pts/3 \-\-yes step Command=1000 \-\-record VelFB IFB \-\-plot step.svg
A step of the velocity command on a drive set to take it (CmdSrc=Command_Variable), half a second
of VelFB and IFB as fast as the link gives them, the command put back, and the rise time,
overshoot, settling time and steady-state error (m7q\-sim \-\-motor gives a drive to practise on).
.TP
.B tamrix \-\-sim params save user.txt
The drive's user set into a parameter file.
.TP
.B tamrix \-\-sim params diff user.txt drive
What differs between the file and the drive (exit status 5 when anything does).
.TP
.B TAMRIX_COM1=/dev/ttyUSB0 tamrix \-\-port 1 \-\-json get OpMode
COM port 1 on a USB adapter; the result as one JSON document.
[FILES]
.TP
.I $XDG_CONFIG_HOME/tamrix/config.toml
The drive to use when no option and no TAMRIX_PORT names one (port = a COM number or a device
path; baud = 19200 or 115200); ~/.config/tamrix/config.toml when XDG_CONFIG_HOME is unset.
.TP
.I /dev/ttyS<n\-1>
The serial device of COM port n when TAMRIX_COM<n> does not name another.
SECTIONS
} >verbs.h2m

"$help2man" --no-info --name "commissioning tool for M7Q servo drives" --include verbs.h2m \
  --version-string "$(./tamrix --version | head -n 1)" --output "$out" ./tamrix
