# Cross-builds the Windows programs with Clang and LLD, over the C and C++
# runtimes of Debian's MinGW-w64 GCC (posix threads): Clang brings no Windows
# runtime of its own, and does not find that GCC's C++ headers by itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${mingw_target})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${mingw_target})
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

# The newest GCC of the posix flavour, e.g. /usr/lib/gcc/x86_64-w64-mingw32/12-posix.
file(GLOB mingw_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${mingw_target}/*-posix)
list(SORT mingw_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET mingw_gcc_dirs 0 mingw_gcc_dir)
if(NOT IS_DIRECTORY "${mingw_gcc_dir}/include/c++")
  message(FATAL_ERROR "No MinGW-w64 GCC with posix threads in /usr/lib/gcc/${mingw_target}: "
                      "install g++-mingw-w64-x86-64-posix")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${mingw_gcc_dir}/include/c++
  ${mingw_gcc_dir}/include/c++/${mingw_target}
  ${mingw_gcc_dir}/include/c++/backward
)
# libstdc++ and libgcc live beside those headers; libstdc++ needs winpthread.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread -L${mingw_gcc_dir}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread -L${mingw_gcc_dir}")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
