# Cross-builds the Linux programs for 64-bit ARM with Debian's
# g++-aarch64-linux-gnu, and runs what the build and the tests start under
# qemu-user. The programs stay dynamically linked, as an ARM64 distribution
# would build them: qemu-aarch64 -L finds their loader and libraries in the
# cross toolchain's root, so no binfmt_misc registration is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(aarch64_sysroot /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${aarch64_sysroot})
# Programs (Python, qemu) are the host's; libraries, headers and packages only
# the target's, so that the host's x86-64 GoogleTest is never found.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L ${aarch64_sysroot})
