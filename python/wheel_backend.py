"""Builds the tamrixcom wheel (and source archive) for pip, with the standard library alone.

The package is the module tamrixcom.py with its statuses, _tamrixcom_statuses.py, which is made
here from the source tree's include/tamrix.h (an unpacked source archive, which has no header,
carries the module made when the archive was). Its name, summary and Python requirement come from
pyproject.toml's [project] table, its version from the module's __version__.
"""

import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile

_HERE = os.path.dirname(os.path.abspath(__file__))
_MODULE = "tamrixcom.py"
_HEADER = os.path.join(os.path.dirname(_HERE), "include", "tamrix.h")


def _statuses_module():
    """The name and text of the statuses module: made from the header when there is one."""
    import header_statuses  # beside this file, on the backend's path
    name = header_statuses.MODULE
    if os.path.exists(_HEADER):
        return name, header_statuses.module_source(header_statuses.read_file(_HEADER)).encode()
    packed = os.path.join(_HERE, name)
    if not os.path.exists(packed):
        raise RuntimeError("neither %s nor %s: the statuses cannot be made" % (_HEADER, packed))
    with open(packed, "rb") as f:
        return name, f.read()


def _project():
    with open(os.path.join(_HERE, "pyproject.toml"), encoding="utf-8") as f:
        text = f.read()
    try:
        import tomllib  # Python 3.11 and later
        return tomllib.loads(text)["project"]
    except ImportError:
        # Older interpreters: the table's plain "key = "value"" lines are all this needs.
        section = text.split("[project]", 1)[1].split("\n[", 1)[0]
        return dict(re.findall(r'^([a-z-]+)\s*=\s*"([^"]*)"', section, re.M))


def _version():
    with open(os.path.join(_HERE, _MODULE), encoding="utf-8") as f:
        found = re.search(r'^__version__ = "([^"]+)"', f.read(), re.M)
    if not found:
        raise RuntimeError("tamrixcom.py has no __version__")
    return found.group(1)


def _metadata():
    project = _project()
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
            % (project["name"], _version(), project["description"], project["requires-python"]))


def _dist_info():
    return "%s-%s.dist-info" % (_project()["name"], _version())


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d\n" % (path, digest, len(data))


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = os.path.join(metadata_directory, _dist_info())
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "w", encoding="utf-8") as f:
        f.write(_metadata())
    return _dist_info()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    name = "%s-%s-py3-none-any.whl" % (_project()["name"], _version())
    info = _dist_info()
    with open(os.path.join(_HERE, _MODULE), "rb") as f:
        files = {_MODULE: f.read()}
    statuses, text = _statuses_module()
    files[statuses] = text
    files[info + "/METADATA"] = _metadata().encode()
    files[info + "/WHEEL"] = (b"Wheel-Version: 1.0\nGenerator: tamrix wheel_backend\n"
                              b"Root-Is-Purelib: true\nTag: py3-none-any\n")
    record = "".join(_record_line(path, data) for path, data in files.items())
    record += info + "/RECORD,,\n"
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files.items():
            wheel.writestr(path, data)
        wheel.writestr(info + "/RECORD", record)
    return name


def build_sdist(sdist_directory, config_settings=None):
    base = "%s-%s" % (_project()["name"], _version())
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as archive:
        for member in (_MODULE, "pyproject.toml", os.path.basename(__file__), "header_statuses.py"):
            archive.add(os.path.join(_HERE, member), arcname=base + "/" + member)
        statuses, text = _statuses_module()
        for name, data in ((statuses, text), ("PKG-INFO", _metadata().encode())):
            entry = tarfile.TarInfo(base + "/" + name)
            entry.size = len(data)
            archive.addfile(entry, io.BytesIO(data))
    return name
