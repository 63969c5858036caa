"""The Python scripting client against the registered automation server and a simulated drive.

Each run registers the server in a registry of its own, starts m7q-sim on a pseudo-terminal as
COM7 and opens it through the server, then reads, writes and explains through late-bound calls.
A status code written as a number (50332) is an oracle apart from the client's constants.

    test_tamrixcom.py --sim build/bin/m7q-sim --register build/bin/tamrixcom-register \
        --server build/lib/libtamrixcom.so --runtime build/lib/libtamrixrt.so \
        --library build/lib/libtamrix.so [unittest options]
"""

import argparse
import ctypes
import functools
import gc
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "python"))

import tamrixcom  # noqa: E402  (found through the path above)

PORT = 7
DISP_E_TYPEMISMATCH = 0x80020005
DISP_E_BADPARAMCOUNT = 0x8002000E
CO_E_CLASSSTRING = 0x800401F3

paths = None  # the programs and libraries under test, from the command line
drive = {}    # the registry directory and the simulator process of this run


@functools.lru_cache(maxsize=None)
def variable_count():
    """The number of variables the parameter library itself reports, through its C export."""
    return ctypes.CDLL(paths.library).GetVarNum_Tamrix()


def parse_paths(argv):
    build = os.path.join(SOURCE, "build")
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--sim", default=os.path.join(build, "bin", "m7q-sim"))
    parser.add_argument("--register", default=os.path.join(build, "bin", "tamrixcom-register"))
    parser.add_argument("--server", default=os.path.join(build, "lib", "libtamrixcom.so"))
    parser.add_argument("--runtime", default=os.path.join(build, "lib", "libtamrixrt.so"))
    parser.add_argument("--library", default=os.path.join(build, "lib", "libtamrix.so"))
    return parser.parse_known_args(argv)


def setUpModule():
    registry = tempfile.mkdtemp(prefix="tamrix-py-registry-")
    drive["registry"] = registry
    os.environ["TAMRIX_REGISTRY"] = registry
    os.environ["TAMRIXRT_LIBRARY"] = paths.runtime
    os.environ["LC_ALL"] = "C.UTF-8"  # the server's narrow texts are UTF-8
    subprocess.run([paths.register, "--quiet", paths.server], check=True, timeout=10)
    sim = subprocess.Popen([paths.sim], stdout=subprocess.PIPE, text=True)
    drive["sim"] = sim
    device = sim.stdout.readline().strip()
    if not device.startswith("/dev/"):
        raise RuntimeError("m7q-sim printed %r instead of its device" % device)
    os.environ["TAMRIX_COM%d" % PORT] = device


def tearDownModule():
    sim = drive.get("sim")
    if sim is not None:
        sim.terminate()
        sim.wait(timeout=10)
        sim.stdout.close()
    shutil.rmtree(drive.get("registry", ""), ignore_errors=True)


class OnTheSimulatedDrive(unittest.TestCase):
    """Each test has its own object on the drive the module opened as COM7."""

    @classmethod
    def setUpClass(cls):
        # As a front end connects: open the port, select the drive on it, learn its model,
        # units and firmware (the firmware decides which variables its parameter files carry).
        with tamrixcom.Dispatch("TamrixCom.Tamrix") as opener:
            opened = opener.UseComPort(PORT, 19200, tamrixcom.SERIAL_LINK, 0, 0, 3)
            steps = [("UseComPort", opened[0]),
                     ("SetNode", opener.SetNode(0)),
                     ("GetModelOnline", opener.GetModelOnline()[0]),
                     ("GetModeOnline", opener.GetModeOnline()[0])]
            stat, cls.firmware = opener.GetStringOnline("VerLW")
            steps.append(("GetStringOnline", stat))
        for step, stat in steps:
            if stat != tamrixcom.OK:
                raise RuntimeError("%s on the simulated drive gave status %d" % (step, stat))

    def setUp(self):
        self.drive = tamrixcom.Dispatch("TamrixCom.Tamrix")
        self.addCleanup(self.drive.close)

    def test_port_opens_with_its_status_first_and_the_network_generation_after(self):
        result = self.drive.UseComPort(PORT, 19200, tamrixcom.SERIAL_LINK, 0, 0, 3)
        self.assertIsInstance(result, tuple)
        self.assertEqual(len(result), 2)
        stat, version = result
        self.assertEqual(stat, tamrixcom.OK)
        self.assertIsInstance(version, int)

    def test_a_value_given_for_the_generation_is_the_one_asked_for(self):
        # No network library is installed, so the link keeps the generation it was asked for:
        # what the client gave for the [out] parameter must have reached the library.
        self.addCleanup(self.drive.UseComPort, PORT, 19200, tamrixcom.SERIAL_LINK, 0, 0, 3)
        for preferred in (3, 4):
            result = self.drive.UseComPort(0, 19200, tamrixcom.NETWORK_LINK, 1, 0, preferred)
            self.assertEqual(result, (tamrixcom.ERR_NO_TRANSPORT, preferred))

    def test_reads_and_writes_a_gain_in_the_drive(self):
        stat, kvp = self.drive.GetVariableOnline("KVP")
        self.assertEqual(stat, tamrixcom.OK)
        self.assertIsInstance(kvp, float)
        self.addCleanup(self.drive.PutVariableOnline, "KVP", kvp)
        # The drive keeps the gain in steps of a few thousandths.
        # Only the status comes back: the bare value, not a tuple.
        self.assertEqual(self.drive.PutVariableOnline("KVP", kvp + 0.5), tamrixcom.OK)
        stat, changed = self.drive.GetVariableOnline("KVP")
        self.assertEqual(stat, tamrixcom.OK)
        self.assertAlmostEqual(changed, kvp + 0.5, delta=0.02)
        # An int goes as VT_I4 and arrives as the double the method takes.
        self.assertEqual(self.drive.PutVariableOnline("KVP", 1), tamrixcom.OK)
        self.assertAlmostEqual(self.drive.GetVariableOnline("KVP")[1], 1.0, delta=0.02)

    def test_offline_value_and_properties(self):
        self.assertEqual(self.drive.PutVariable("KVP", 0.25), tamrixcom.OK)
        stat, offline = self.drive.GetVariable("KVP")
        self.assertEqual(stat, tamrixcom.OK)
        self.assertAlmostEqual(offline, 0.25, delta=0.01)
        stat, datatype, low, high, default, unit = self.drive.GetVarProperty("KVP")
        self.assertEqual(stat, tamrixcom.OK)
        self.assertIsInstance(datatype, int)
        self.assertLessEqual(low, default)
        self.assertLessEqual(default, high)
        self.assertLess(low, high)
        self.assertIsInstance(unit, str)
        self.assertTrue(unit.strip())

    def test_names_and_texts(self):
        self.assertEqual(self.firmware, "4.2A", "the simulated drive's logic version")
        self.assertEqual(self.drive.GetVarNum(), variable_count())
        stat, first = self.drive.GetVarName(1)
        self.assertEqual(stat, 1, "found")
        self.assertTrue(first)
        self.assertEqual(self.drive.GetVarName(0), (0, ""), "position 0 names nothing")
        self.assertEqual(self.drive.GetStdVarName(first.lower()), (1, first))
        # ErrorMessage has no status: its text alone comes back.
        self.assertEqual(self.drive.ErrorMessage(50332),
                         "Wrong file format when reading file at No.3 variable")
        stat, _ = self.drive.GetVariableOnline("NoSuchVariable")
        self.assertNotEqual(stat, tamrixcom.OK, "a status is a result, not an error")
        message = self.drive.ErrorMessage(stat)
        self.assertIsInstance(message, str)
        self.assertTrue(message)
        self.assertNotEqual(message, self.drive.ErrorMessage(50332))

    def test_a_byte_output_and_a_register(self):
        stat, fault = self.drive.GetFaultHistory(0, 0)
        self.assertEqual(stat, tamrixcom.OK)
        self.assertIsInstance(fault, int)
        self.assertTrue(0 <= fault <= 255)
        stat, value = self.drive.ReadUnitFPGA(4)
        self.assertEqual(stat, tamrixcom.OK)
        self.assertTrue(0 <= value <= 255)

    def test_file_names_beyond_ascii_reach_the_server_whole(self):
        # Outside the Basic Multilingual Plane a character is a surrogate pair in UTF-16; the
        # server turns the name into UTF-8 and the file must carry exactly the name given.
        directory = tempfile.mkdtemp(prefix="tamrix-py-files-")
        self.addCleanup(shutil.rmtree, directory, True)
        name = os.path.join(directory, "réglage \U0001F527 \u6E2C\u8A66.txt")
        self.assertEqual(self.drive.RDFromDriveUser(), tamrixcom.OK)
        self.assertEqual(self.drive.PutVariable("KVP", 0.125), tamrixcom.OK)
        saved = self.drive.GetVariable("KVP")
        self.assertEqual(self.drive.WRToFileUser(name), tamrixcom.OK)
        self.assertEqual(os.listdir(directory), [os.path.basename(name)])
        with open(name, encoding="ascii") as written:
            self.assertIn("KVP", written.read())
        self.assertEqual(self.drive.PutVariable("KVP", 0.5), tamrixcom.OK)
        self.assertNotEqual(self.drive.GetVariable("KVP"), saved)
        other = name.replace("\U0001F527", "?")
        self.assertNotEqual(self.drive.RDFromFileUser(other), tamrixcom.OK)
        self.assertEqual(self.drive.RDFromFileUser(name), tamrixcom.OK)
        self.assertEqual(self.drive.GetVariable("KVP"), saved)

    def test_a_text_with_a_nul_is_refused_before_it_reaches_the_server(self):
        # The server's C strings end at the NUL: "py\0x.txt" would write the file "py".
        directory = tempfile.mkdtemp(prefix="tamrix-py-nul-")
        self.addCleanup(shutil.rmtree, directory, True)
        self.assertEqual(self.drive.RDFromDriveUser(), tamrixcom.OK)
        for method in ("WRToFileUser", "WRToFileMfg", "RDFromFileUser"):
            with self.subTest(method):
                with self.assertRaises(ValueError) as raised:
                    getattr(self.drive, method)(os.path.join(directory, "py\0x.txt"))
                self.assertIn(method, str(raised.exception))
                self.assertEqual(os.listdir(directory), [])
        with self.assertRaises(ValueError):
            self.drive.PutVariable("KVP\0junk", 0.5)
        # A text without one still goes.
        self.assertEqual(self.drive.WRToFileUser(os.path.join(directory, "py.txt")), tamrixcom.OK)
        self.assertEqual(os.listdir(directory), ["py.txt"])

    def test_dir_lists_the_methods_late_binding_reaches(self):
        # The oracle is the interface's own declaration: every method of ITamrix, no other one.
        with open(os.path.join(SOURCE, "tamrixcom", "tamrixcom.idl"), encoding="ascii") as idl:
            text = idl.read()
        body = text.split("interface ITamrix : IDispatch", 1)[1].split("\n  };", 1)[0]
        declared = set(re.findall(r"HRESULT (\w+)\(", body))
        self.assertIn("WRToFileUser", declared)
        listed = dir(self.drive)
        self.assertEqual(listed, sorted(listed))
        self.assertEqual({name for name in listed if name[0].isupper()}, declared)
        self.assertIn("close", listed)
        self.assertNotIn("HandleISCFile", listed)
        # What dir() names can be called.
        self.assertEqual(getattr(self.drive, "GetVarNum")(), variable_count())

    def test_failing_calls(self):
        cases = [
            ("no argument for an [in] parameter", "GetVariableOnline", (), DISP_E_BADPARAMCOUNT,
             None),
            ("one argument too many", "GetVariableOnline", ("KVP", None, 2),
             DISP_E_BADPARAMCOUNT, None),
            ("an argument to a method that takes none", "GetVarNum", (1,), DISP_E_BADPARAMCOUNT,
             None),
            ("a text for a number", "SetModel", ("abc",), DISP_E_TYPEMISMATCH, 0),
            ("a text for the second parameter", "PutVariableOnline", ("KVP", "fast"),
             DISP_E_TYPEMISMATCH, 1),
        ]
        for what, name, args, hresult, position in cases:
            with self.subTest(what):
                with self.assertRaises(tamrixcom.AutomationError) as raised:
                    getattr(self.drive, name)(*args)
                self.assertEqual(raised.exception.hresult, hresult)
                self.assertIn("0x%08X" % hresult, str(raised.exception))
                self.assertIsNone(raised.exception.scode)
                self.assertEqual(raised.exception.argerror, position)
        # The drive is still there after the refusals.
        self.assertEqual(self.drive.GetVariableOnline("KVP")[0], tamrixcom.OK)

    def test_unknown_names(self):
        # HandleISCFile exists, but on ITamrix4 only, which late binding does not reach.
        for name in ("NoSuchMethod", "HandleISCFile", "GetVariableOnline\0"):
            with self.subTest(name=name):
                with self.assertRaises(AttributeError):
                    getattr(self.drive, name)
        with self.assertRaises(tamrixcom.AutomationError) as raised:
            tamrixcom.Dispatch("TamrixCom.NoSuchClass")
        self.assertEqual(raised.exception.hresult, CO_E_CLASSSTRING)
        self.assertIn("0x800401F3", str(raised.exception))


class Constants(unittest.TestCase):
    """The client's statuses are the parameter library's, as its C header numbers them."""

    def test_each_status_is_the_headers(self):
        with open(os.path.join(SOURCE, "include", "tamrix.h"), encoding="ascii") as header:
            defined = dict(re.findall(r"^#define TAMRIX_((?:OK|ERR_\w+)) +(\d+)\b", header.read(),
                                      re.MULTILINE))
        names = [name for name in tamrixcom.__all__ if re.fullmatch(r"OK|ERR_\w+", name)]
        self.assertIn("OK", names)
        for name in names:
            with self.subTest(name=name):
                self.assertEqual(getattr(tamrixcom, name), int(defined[name]))
        # And none of the header's is missing.
        self.assertEqual(sorted(names), sorted(defined))
        self.assertGreater(len(defined), 40, "the header's statuses were not found")


class HeaderStatuses(unittest.TestCase):
    """The reader the build makes the client's statuses with: a definition it cannot read as a
    plain number stops the build instead of leaving the status out."""

    def setUp(self):
        sys.path.insert(0, os.path.join(SOURCE, "python"))
        import header_statuses
        self.reader = header_statuses

    def test_plain_numbers_with_their_comments_in_order(self):
        text = ("#define TAMRIX_OK 1\n"
                "#define TAMRIX_ERR_FIRST 0  /* the first */\n"
                "#define TAMRIX_CONTEXT_READ_FILE 5\n"
                "  #define TAMRIX_ERR_SECOND 31\n")
        self.assertEqual(self.reader.read(text),
                         [("OK", 1, ""), ("ERR_FIRST", 0, "the first"), ("ERR_SECOND", 31, "")])
        namespace = {}
        exec(self.reader.module_source(self.reader.read(text)), namespace)
        self.assertEqual(namespace["ERR_FIRST"], 0)
        self.assertEqual(namespace["STATUSES"], (("OK", 1), ("ERR_FIRST", 0), ("ERR_SECOND", 31)))

    def test_definitions_it_cannot_take(self):
        for what, text in [("an expression", "#define TAMRIX_OK 1\n#define TAMRIX_ERR_X (1 + 2)\n"),
                           ("a hexadecimal number", "#define TAMRIX_OK 1\n#define TAMRIX_ERR_X 0x1F\n"),
                           ("a name twice", "#define TAMRIX_OK 1\n#define TAMRIX_OK 2\n"),
                           ("no TAMRIX_OK", "#define TAMRIX_ERR_X 3\n")]:
            with self.subTest(what):
                with self.assertRaises(self.reader.HeaderError):
                    self.reader.read(text)


class Example(unittest.TestCase):
    """python/example.py, as a user first runs it, reads the drive and changes nothing in it; only
    --kvp writes."""

    def run_example(self, *options):
        return subprocess.run([sys.executable, os.path.join(SOURCE, "python", "example.py"),
                               str(PORT)] + list(options), capture_output=True, text=True,
                              timeout=30)

    def setUp(self):
        # The example opens COM7 itself: this process lets the port go for it.
        with tamrixcom.Dispatch("TamrixCom.Tamrix") as drive:
            drive.CloseComPort()
        self.addCleanup(self.reopen)

    def reopen(self):
        with tamrixcom.Dispatch("TamrixCom.Tamrix") as drive:
            self.assertEqual(drive.UseComPort(PORT, 19200, tamrixcom.SERIAL_LINK, 0, 0, 3)[0],
                             tamrixcom.OK)

    def test_reads_by_default_and_writes_only_when_asked(self):
        before = self.example_kvp()
        shown = self.run_example()
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("KVP = ", shown.stdout)
        self.assertNotIn("after setting", shown.stdout)
        self.assertEqual(self.example_kvp(), before, "the default run changed the drive")
        wanted = round(before + 0.25, 2)
        written = self.run_example("--kvp", str(wanted))
        self.assertEqual(written.returncode, 0, written.stderr)
        self.assertIn("after setting", written.stdout)
        self.assertAlmostEqual(self.example_kvp(), wanted, delta=0.02)
        self.assertEqual(self.run_example("--kvp", str(before)).returncode, 0)

    def example_kvp(self):
        # Read between the example's runs, with the port opened and let go again.
        self.reopen()
        with tamrixcom.Dispatch("TamrixCom.Tamrix") as drive:
            stat, value = drive.GetVariableOnline("KVP")
            drive.CloseComPort()
        self.assertEqual(stat, tamrixcom.OK)
        return value


class Texts(unittest.TestCase):
    """Python texts as the runtime's BSTRs and back."""

    def test_round_trip_counts_utf16_code_units(self):
        rt = tamrixcom._load_runtime()
        for text, units in [("", 0), ("KVP", 3), ("µs °C", 5), ("\U0001F527", 2),
                            ("a\U0001D11Eb\u00e9", 5), ("nul\0inside", 10)]:
            with self.subTest(text=text):
                bstr = tamrixcom._bstr(rt, text)
                try:
                    self.assertEqual(rt.SysStringLen(bstr), units)
                    self.assertEqual(tamrixcom._text(rt, bstr), text)
                finally:
                    rt.SysFreeString(bstr)


class Lifetime(unittest.TestCase):
    """The server may unload only when no object is left: every way of letting an object go
    must release its reference."""

    def setUp(self):
        self.server = ctypes.CDLL(paths.server)  # the module the runtime has loaded
        self.server.DllCanUnloadNow.restype = ctypes.c_int32
        gc.collect()
        self.assertEqual(self.server.DllCanUnloadNow(), 0, "an object of another test lives")

    def alive(self):
        return self.server.DllCanUnloadNow() == 1

    def test_close_with_and_collection_release_the_object(self):
        obj = tamrixcom.Dispatch("TamrixCom.Tamrix")
        self.assertEqual(obj.GetVarNum(), variable_count())
        self.assertTrue(self.alive())
        obj.close()
        self.assertFalse(self.alive())
        obj.close()  # a second close does nothing
        with self.assertRaises(ValueError):
            obj.GetVarNum()

        with tamrixcom.Dispatch("TamrixCom.Tamrix") as obj:
            self.assertEqual(obj.GetVarNum(), variable_count())
            self.assertTrue(self.alive())
        self.assertFalse(self.alive())

        obj = tamrixcom.Dispatch("TamrixCom.Tamrix")
        method = obj.GetVarNum
        self.assertEqual(method(), variable_count())
        del obj, method
        gc.collect()
        self.assertFalse(self.alive())


if __name__ == "__main__":
    paths, rest = parse_paths(sys.argv[1:])
    unittest.main(argv=[sys.argv[0]] + rest)
