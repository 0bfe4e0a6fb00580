# project_options: the language level, warnings and sanitizers that every
# target of the project links against. Nothing here is set globally.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
set_target_properties(project_options PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)

target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic
  -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast -Wcast-qual
  -Wformat=2 -Wnull-dereference -Wduplicated-cond -Wlogical-op -Wuseless-cast
  -Wmissing-declarations
)

if(TALLIK_SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(project_options INTERFACE ${sanitizers})
  target_link_options(project_options INTERFACE ${sanitizers})
endif()

if(WIN32)
  # A bare Windows machine has no MinGW runtime DLLs: link them all in.
  target_link_options(project_options INTERFACE -static)
endif()
