# Builds the Linux programs for x86-64 with Zig's Clang, statically linked
# against musl and LLVM's libc++ (which macOS uses too) in place of glibc and
# libstdc++. They run on this machine, so CMake is not told of another
# system: the tests and the unit tests run natively.
set(zig_target x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
