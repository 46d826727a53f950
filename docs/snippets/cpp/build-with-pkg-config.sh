#!/bin/sh
# Build the C and C++ examples with pkg-config alone. For a prefix outside
# the default search path: PKG_CONFIG_PATH=<prefix>/lib/pkgconfig.
# shellcheck disable=SC2046 # pkg-config's flags are words, split on purpose
set -eu
here=$(dirname "$0")
libdir=$(pkg-config --variable=libdir tovrane)
c++ -std=c++17 "$here/rating.cpp" $(pkg-config --cflags --libs tovrane) \
    -Wl,-rpath,"$libdir" -o rating-cpp
cc -std=c99 "$here/../c/rating.c" $(pkg-config --cflags --libs tovrane) \
    -Wl,-rpath,"$libdir" -o rating-c
