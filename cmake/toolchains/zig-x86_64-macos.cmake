# Builds the macOS programs for Intel Macs with Zig's Clang, against the
# macOS headers and libc++ that Zig bundles. Nothing here runs them.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zig_target x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
