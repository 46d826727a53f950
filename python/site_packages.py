"""Prints the site-packages folder for an install prefix, relative to it.

Debian's interpreter reads packages of /usr from lib/python3/dist-packages
and of /usr/local from lib/python3.X/dist-packages; elsewhere the
interpreter's own prefix layout (lib/python3.X/site-packages) is taken.
"""
import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
schemes = sysconfig.get_scheme_names()
if prefix == "/usr" and "deb_system" in schemes:
    path = sysconfig.get_path("platlib", "deb_system", vars={"base": prefix, "platbase": prefix})
elif prefix == "/usr/local" and "posix_local" in schemes:
    path = sysconfig.get_path("platlib", "posix_local", vars={"base": "/usr", "platbase": "/usr"})
else:
    scheme = "nt" if os.name == "nt" else "posix_prefix"
    path = sysconfig.get_path("platlib", scheme, vars={"base": prefix, "platbase": prefix})
print(os.path.relpath(path, prefix).replace(os.sep, "/"))
