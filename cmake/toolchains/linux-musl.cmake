# x86-64 Linux against musl instead of glibc (Debian: musl-tools): every
# source through musl-gcc, which puts musl's headers and libraries in place
# of glibc's; the module's C++ sources use nothing of the C++ library. musl
# has no C++ runtime here, so only the module and the C programs build:
# platform_bits, whose --vectors is the conformance test of such a build.
# The programs run natively, under musl's dynamic loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER musl-gcc)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
