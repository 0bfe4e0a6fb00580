# Prints programs.txt as the configuration reads it, for the tools that are
# not CMake (harness/program_list.py, debian/rules, the check scripts):
#
#   cmake [-DSOURCE_DIR=DIR] [-DPRINT=names|product|summary] -P cmake/ProgramList.cmake
#
# It reads DIR/programs.txt (the folder above this file's by default) with
# cmake/Programs.cmake, so a bad row fails here with the message that stops
# the configuration. It prints, by default, one JSON object:
#   {"product": NAME, "programs": [{"name": ..., "edition": ..., "language": ...,
#     "description": ..., "guide": ..., "man_pages": [...]}, ...]}
# PRINT=names prints the programs' names instead, one a line, PRINT=product
# the product's name, and PRINT=summary the packages' one-line summary.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
  get_filename_component(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(PROJECT_SOURCE_DIR ${SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/Programs.cmake)

# A field as a JSON string. Programs.cmake lets no quote, backslash or control
# character but the tab through.
function(json_string out value)
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

if(PRINT STREQUAL "names")
  list(JOIN programs "\n" text)
elseif(PRINT STREQUAL "product")
  set(text "${product_name}")
elseif(PRINT STREQUAL "summary")
  set(text "${product_summary}")
elseif(NOT DEFINED PRINT OR PRINT STREQUAL "")
  set(rows "")
  foreach(name IN LISTS programs)
    set(row "\"name\": \"${name}\"")
    foreach(field IN ITEMS edition language description guide)
      json_string(value "${program_${name}_${field}}")
      string(APPEND row ", \"${field}\": ${value}")
    endforeach()
    set(pages "")
    foreach(page IN LISTS program_${name}_man_pages)
      list(APPEND pages "\"${page}\"")
    endforeach()
    list(JOIN pages ", " pages)
    list(APPEND rows "{${row}, \"man_pages\": [${pages}]}")
  endforeach()
  list(JOIN rows ", " rows)
  json_string(product "${product_name}")
  set(text "{\"product\": ${product}, \"programs\": [${rows}]}")
else()
  message(FATAL_ERROR "ProgramList.cmake: PRINT is names, product, summary or nothing, not ${PRINT}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
