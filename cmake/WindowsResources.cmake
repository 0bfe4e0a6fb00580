# tallik_windows_resources(target LANGUAGE id DESCRIPTION text): gives a Windows
# program its version information (the product name of programs.txt, the
# project's version and the program's own description), its icon
# (apps/resources/<target>.ico, made by tools/make-icon from its pixel map),
# all filed under the Windows language id given, e.g. 0409, and its manifest
# (run as the invoking user; made for Windows 7 to 11). Elsewhere it does
# nothing.
if(WIN32)
  enable_language(RC)
endif()

function(tallik_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LANGUAGE;DESCRIPTION" "")
  if(NOT arg_LANGUAGE MATCHES "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$" OR arg_DESCRIPTION STREQUAL "")
    message(FATAL_ERROR "tallik_windows_resources(${target}): needs LANGUAGE (four hex digits) and DESCRIPTION")
  endif()
  set(resource_language ${arg_LANGUAGE})
  # A language id holds the primary language in its low 10 bits and the
  # sublanguage above them; the LANGUAGE statement takes the two apart.
  math(EXPR resource_primary_language "0x${arg_LANGUAGE} & 0x3FF" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR resource_sublanguage "0x${arg_LANGUAGE} >> 10" OUTPUT_FORMAT HEXADECIMAL)
  set(resource_icon ${PROJECT_SOURCE_DIR}/apps/resources/${target}.ico)
  set(resource_description ${arg_DESCRIPTION})
  set(resource_program ${target})
  set(resource_product "${product_name}")
  set(manifest ${PROJECT_SOURCE_DIR}/apps/resources/program.manifest)
  if(MSVC)
    # link.exe embeds a manifest of its own, and merges in the ones it is given.
    set(resource_manifest_line "")
    target_sources(${target} PRIVATE ${manifest})
  else()
    # 1 is the manifest a process starts with, 24 the manifest resource type.
    set(resource_manifest_line "1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/apps/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${manifest};${resource_icon}")
endfunction()
