# Cross build for arm64 with Debian's aarch64 toolchain and the :arm64 library packages
# (multiarch: headers in /usr/include, libraries and .pc files in /usr/lib/aarch64-linux-gnu).
# Test executables run under user-mode emulation, so CTest and gtest discovery work unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Only the arm64 .pc files; the host's would hand out x86-64 libraries.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Programs (compilers, tools) from the host; libraries, headers and packages for the target.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The arm64 loader and libc come from libc6:arm64 (a dependency of the :arm64 packages) at their
# usual paths, so the emulator needs no -L prefix, under which threaded programs hang in qemu 7.2.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
