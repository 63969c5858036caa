#!/usr/bin/env python3
"""The statuses of the parameter library's C header (include/tamrix.h) for the Python client.

The header is the one place the status numbers are written by hand: TAMRIX_OK and every
TAMRIX_ERR_<name> become OK and ERR_<name> of tamrixcom. The build writes them into the module
_tamrixcom_statuses.py, which is installed beside tamrixcom.py and packed into its wheel; in the
source tree tamrixcom reads the header itself through read().

    header_statuses.py HEADER OUTPUT    writes the module for the header HEADER
"""

import re
import sys

# "#define TAMRIX_ERR_NAME 31   /* what it means */": a plain decimal number, an optional comment.
_DEFINITION = re.compile(r"#define\s+TAMRIX_(OK|ERR_[A-Z0-9_]+)\s+(\d+)\s*(?:/\*\s*(.*?)\s*\*/)?\s*")
_STATUS_LINE = re.compile(r"#define\s+TAMRIX_(OK|ERR_\w*)\b")

MODULE = "_tamrixcom_statuses.py"


class HeaderError(ValueError):
    """A status definition that is not a plain number: better no module than a wrong one."""


def read(text, where="tamrix.h"):
    """The header's statuses in their order: (name, number, comment or "") for OK and ERR_*."""
    statuses = []
    seen = set()
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not _STATUS_LINE.match(line):
            continue
        found = _DEFINITION.fullmatch(line)
        if found is None:
            raise HeaderError("%s:%d: not a status defined as a plain number: %s"
                              % (where, number, line))
        name, value, comment = found.group(1), int(found.group(2)), found.group(3) or ""
        if name in seen:
            raise HeaderError("%s:%d: %s is defined twice" % (where, number, name))
        seen.add(name)
        statuses.append((name, value, comment))
    if "OK" not in seen:
        raise HeaderError("%s defines no TAMRIX_OK" % where)
    return statuses


def read_file(path):
    with open(path, encoding="utf-8") as header:
        return read(header.read(), path)


def module_source(statuses):
    """The text of the module that holds the statuses as constants and, in order, STATUSES."""
    lines = ['"""The statuses of tamrix.h, written by header_statuses.py: do not edit."""', ""]
    for name, value, comment in statuses:
        lines.append("%s = %d%s" % (name, value, "  # " + comment if comment else ""))
    lines += ["", "STATUSES = (" + "".join("\n    (%r, %d)," % (name, value)
                                          for name, value, _ in statuses) + "\n)", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: header_statuses.py HEADER OUTPUT\n")
        return 2
    try:
        source = module_source(read_file(argv[1]))
    except (OSError, HeaderError) as problem:
        sys.stderr.write("header_statuses.py: %s\n" % problem)
        return 1
    with open(argv[2], "w", encoding="utf-8") as out:
        out.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
