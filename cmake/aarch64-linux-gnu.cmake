# Cross-building for 64-bit ARM Linux (a small box of the Raspberry Pi kind)
# with Debian's cross toolchain (crossbuild-essential-arm64) and the :arm64
# development packages of the libraries it links, installed beside this
# machine's own (dpkg --add-architecture arm64); scripts/arm64.sh sets it
# up. Only what needs no toolkit is built; the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers of the arm64 packages only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The test programs run here through qemu-user, with the arm64 loader and
# libraries the packages installed (/lib/ld-linux-aarch64.so.1).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)

set(FRETLANE_TOOLKIT_FREE ON CACHE BOOL "Build only what needs no toolkit")
