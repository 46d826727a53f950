#!/bin/sh
# msvc_abi_host.sh TRIPLE INCLUDE_DIR TOVRANE_LIB TOVRANE_DLL WORK_DIR [EMULATOR...]
#
# Builds msvc_abi_host.cpp for TRIPLE (i686-pc-windows-msvc or
# x86_64-pc-windows-msvc) with Clang and lld-link against INCLUDE_DIR's
# tovrane.h and TOVRANE_LIB, puts it in WORK_DIR beside a copy of
# TOVRANE_DLL and runs it (through EMULATOR, e.g. cmake/wine-run.sh).
# kernel32's import library, which no Debian package has for these targets,
# is made from the three functions the host uses.
set -eu
triple=$1 include=$2 lib=$3 dll=$4 work=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
clang=${CLANG:-clang}
lld_link=${LLD_LINK:-lld-link}
dlltool=${LLVM_DLLTOOL:-llvm-dlltool}

case $triple in
  i686-*)   machine=i386 lld_machine=x86
            kernel32_exports='ExitProcess@4
GetStdHandle@4
WriteFile@20' ;;
  x86_64-*) machine=i386:x86-64 lld_machine=x64
            kernel32_exports='ExitProcess
GetStdHandle
WriteFile' ;;
  *) echo "msvc_abi_host.sh: unknown target $triple" >&2; exit 2 ;;
esac

mkdir -p "$work"
printf 'LIBRARY kernel32.dll\nEXPORTS\n%s\n' "$kernel32_exports" > "$work/kernel32.def"
# -k: import by the undecorated names, as kernel32.dll exports them.
"$dlltool" -m "$machine" -k -d "$work/kernel32.def" -D kernel32.dll -l "$work/kernel32.lib"
"$clang" --target="$triple" -std=c++17 -O2 -Wall -Wextra -Werror -ffreestanding -fno-exceptions \
  -fno-stack-protector -I "$include" -c "$here/msvc_abi_host.cpp" -o "$work/msvc_abi_host.obj"
"$lld_link" -nologo -nodefaultlib -entry:HostMain -subsystem:console -machine:"$lld_machine" \
  -out:"$work/msvc_abi_host.exe" "$work/msvc_abi_host.obj" "$lib" "$work/kernel32.lib"
cp "$dll" "$work/"
exec "$@" "$work/msvc_abi_host.exe"
