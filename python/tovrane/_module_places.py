"""Where the package looks for the module by default: in turn, relative to its own folder.

A build or an install by CMake writes its own; this one, for a package
built by pip, has the module beside it.
"""
PLACES = ["libTovrane.so.1"]
