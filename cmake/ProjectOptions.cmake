# project_options: the language level, warnings, sanitizers and link options
# that every target of the project links against; project_warnings, the
# language level and warnings alone, for the tests' own tools. Nothing here is
# set globally; whether warnings are errors is left to
# CMAKE_COMPILE_WARNING_AS_ERROR.
add_library(project_warnings INTERFACE)
target_compile_features(project_warnings INTERFACE cxx_std_20)
add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE project_warnings)

# GCC and Clang share most warnings; these three exist in GCC only, and Clang
# rejects them under -Werror as unknown options.
set(gnu_warnings
  -Wall -Wextra -Wpedantic
  -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast -Wcast-qual
  -Wformat=2 -Wnull-dereference -Wmissing-declarations
)
set(gcc_only_warnings -Wduplicated-cond -Wlogical-op -Wuseless-cast)
# MSVC and clang-cl take the cl.exe spelling.
set(msvc_warnings /W4 /permissive-)

if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
  target_compile_options(project_warnings INTERFACE ${msvc_warnings})
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(project_warnings INTERFACE ${gnu_warnings} ${gcc_only_warnings})
else()
  target_compile_options(project_warnings INTERFACE ${gnu_warnings})
endif()

if(TALLIK_SANITIZE)
  if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    message(FATAL_ERROR "TALLIK_SANITIZE needs GCC or Clang: it adds UndefinedBehaviorSanitizer too")
  endif()
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(project_options INTERFACE ${sanitizers})
  target_link_options(project_options INTERFACE ${sanitizers})
endif()

if(MINGW)
  # A bare Windows machine has no MinGW runtime DLLs (libstdc++, libgcc,
  # winpthread): link them all in. MSVC builds get the static C++ runtime
  # through CMAKE_MSVC_RUNTIME_LIBRARY, set at the top of the project.
  # No link time in the PE header either, so that the same sources link to
  # the same bytes (GNU ld and LLD both take the option).
  target_link_options(project_options INTERFACE -static LINKER:--no-insert-timestamp)
endif()

if(TALLIK_STATIC)
  if(WIN32 OR APPLE)
    message(FATAL_ERROR "TALLIK_STATIC is for the Linux archives: Windows builds link their "
      "runtimes statically already, and macOS has no static C library")
  endif()
  # A static PIE: glibc and libstdc++ linked in, no interpreter and no shared
  # library, and still loaded at a random address, as the Debian package's
  # PIE programs are. --fatal-warnings turns glibc's warning about a function
  # that would load shared libraries at run time all the same (getpwnam,
  # getaddrinfo, dlopen...) into a failed link.
  target_compile_options(project_options INTERFACE -fPIE)
  target_link_options(project_options INTERFACE -static-pie LINKER:--fatal-warnings)
endif()
