#!/usr/bin/env python3
"""Reads the velocity loop gain KVP of a drive and shows an error text, through the automation
server "TamrixCom.Tamrix"; with --kvp it also sets the gain in the drive's working registers.

    python3 example.py 7            # COM7: the device named by TAMRIX_COM7, else /dev/ttyS6
    python3 example.py 7 --kvp 0.05 # writes KVP = 0.05 (until the drive is switched off)

The server must be registered (tamrixcom-register <lib>/libtamrixcom.so).
"""

import argparse
import sys

import tamrixcom


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("port", type=int, help="the COM port number of the drive")
    parser.add_argument("--baud", type=int, default=19200, help="19200 (default) or 115200")
    parser.add_argument("--kvp", type=float,
                        help="write this gain into the drive (default: only read it)")
    args = parser.parse_args()

    with tamrixcom.Dispatch("TamrixCom.Tamrix") as drive:
        def check(what, stat):
            if stat != tamrixcom.OK:
                sys.exit("%s: status %d: %s" % (what, stat, drive.ErrorMessage(stat)))

        # The network library generation, UseComPort's [out] parameter, comes back after the
        # status; the serial link leaves it alone.
        stat, _ = drive.UseComPort(args.port, args.baud, tamrixcom.SERIAL_LINK, 0, 0)
        check("opening COM%d" % args.port, stat)
        check("selecting the drive", drive.SetNode(0))
        print(drive.GetDLLVersion())

        stat, kvp = drive.GetVariableOnline("KVP")
        check("reading KVP", stat)
        stat, _, low, high, _, unit = drive.GetVarProperty("KVP")
        check("reading the properties of KVP", stat)
        print("KVP = %g%s (%g to %g)" % (kvp, unit, low, high))

        # Nothing in the drive changes unless a gain was asked for.
        if args.kvp is not None:
            check("setting KVP", drive.PutVariableOnline("KVP", args.kvp))
            stat, kvp = drive.GetVariableOnline("KVP")
            check("reading KVP", stat)
            print("KVP = %g%s after setting %g" % (kvp, unit, args.kvp))

        # Statuses are results, not exceptions: ErrorMessage gives their text.
        stat, _ = drive.GetVariableOnline("NoSuchVariable")
        print("reading NoSuchVariable: status %d: %s" % (stat, drive.ErrorMessage(stat)))
        drive.CloseComPort()


if __name__ == "__main__":
    main()
