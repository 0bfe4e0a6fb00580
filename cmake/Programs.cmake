# Reads programs.txt, the one list of the project's programs, and checks that
# each row is well-formed and that every file it names is there. The
# configuration includes it before any target is made, so a bad row stops it
# on every platform before anything is built; the tools that are not CMake
# read the same list through cmake/ProgramList.cmake, which includes it too.
# It sets `product_name`, the name of the whole set; `programs`, the programs'
# names in the list's order; `program_editions`, the editions they link, each
# once; and for each program NAME, program_NAME_edition,
# program_NAME_language, program_NAME_description, program_NAME_guide and
# program_NAME_man_pages (a list of paths under docs/man); and, from
# cmake/ProgramPhrases.cmake, `product_summary`, the packages' one-line
# summary.
set(programs_file ${PROJECT_SOURCE_DIR}/programs.txt)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${programs_file})
endif()

# Stops with what is wrong with the row being read, and then, when given, how
# to mend it. The row goes on a line of its own, indented, which CMake prints
# as it is instead of wrapping it.
function(bad_program_row fault)
  set(remedy "")
  if(ARGN)
    set(remedy "\n${ARGN}")
  endif()
  message(FATAL_ERROR "${programs_file}: ${fault}, in the row\n  ${row}${remedy}")
endfunction()

# Stops when the file at `path`, below the source folder, is not there; `what`
# names it in the message, and the rest, when given, says how to make it.
function(require_program_file what path)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
    bad_program_row("no ${what} ${path}" ${ARGN})
  endif()
endfunction()

# The longest description that shows whole wherever it is shown: on the man
# page's NAME line, which `man` sets after a 7-column indent and keeps to 71
# columns of an 80-column terminal (a longer one wraps, its dash left alone on
# the first line); the Windows file description, whose Explorer column cuts a
# longer one short; and within the 80 columns that lintian allows a synopsis.
set(program_description_limit 71)

file(STRINGS ${programs_file} program_rows ENCODING UTF-8)
set(product_name "")
set(programs "")
set(program_editions "")
set(program_fields edition language description guide man_pages)
foreach(row IN LISTS program_rows)
  if(row MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(row MATCHES "[^\t -~]|[;\\\\\"]|\\[|\\]")
    bad_program_row("a character that is not 7-bit ASCII, or one of ; [ ] \" \\")
  endif()
  if(row MATCHES "^[ \t]*product[ \t]*=(.*)$")
    string(STRIP "${CMAKE_MATCH_1}" name)
    if(name STREQUAL "")
      bad_program_row("no product name after =")
    elseif(NOT product_name STREQUAL "")
      bad_program_row("a second product name")
    endif()
    set(product_name "${name}")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${row}")
  list(TRANSFORM fields STRIP)
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 6)
    bad_program_row("${field_count} fields, not 6")
  endif()
  list(POP_FRONT fields name)
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    bad_program_row("a program's name that is not lower-case letters, digits and _")
  endif()
  if(name IN_LIST programs)
    bad_program_row("a second row for ${name}")
  endif()
  foreach(field IN LISTS program_fields)
    list(POP_FRONT fields value)
    if("${value}" STREQUAL "")
      bad_program_row("no ${field}")
    endif()
    set(program_${name}_${field} "${value}")
  endforeach()
  set(edition ${program_${name}_edition})
  if(NOT edition MATCHES "^[a-z][a-z0-9_]*$")
    bad_program_row("an edition's name that is not lower-case letters, digits and _")
  endif()
  if(NOT program_${name}_language MATCHES "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$")
    bad_program_row("a language that is not four hex digits in upper case")
  endif()
  string(LENGTH "${program_${name}_description}" description_length)
  if(description_length GREATER program_description_limit)
    set(limit ${program_description_limit})
    string(CONCAT where "Shorten it to ${limit} or fewer: it is the program's file description "
      "in Windows, which Explorer's File description column cuts short, and it reads as a man "
      "page's NAME line, which holds ${limit} characters at 80 columns; lintian allows a synopsis 80.")
    bad_program_row("a description of ${description_length} characters, more than the ${limit} that show whole"
      "${where}")
  endif()
  separate_arguments(program_${name}_man_pages UNIX_COMMAND "${program_${name}_man_pages}")
  foreach(page IN LISTS program_${name}_man_pages)
    if(NOT page MATCHES "^([A-Za-z_@.]+/)?[a-z0-9_]+[.][1-9]$")
      bad_program_row("a man page ${page} that is not [LANGUAGE/]NAME.SECTION")
    endif()
  endforeach()

  require_program_file("entry" apps/${name}/main.cpp)
  require_program_file("edition" editions/${edition}.cpp)
  set(icon_map apps/resources/${name}.icon.txt)
  set(make_icon "tools/make-icon ${icon_map}")
  require_program_file("icon's pixel map" ${icon_map}
    "Draw it as tools/make-icon describes, then make the icon from it with ${make_icon}.")
  require_program_file("icon" apps/resources/${name}.ico
    "Make it from its pixel map with ${make_icon}.")
  require_program_file("guide" packaging/windows/${program_${name}_guide})
  foreach(page IN LISTS program_${name}_man_pages)
    require_program_file("man page" docs/man/${page})
  endforeach()
  list(APPEND programs ${name})
  list(APPEND program_editions ${edition})
endforeach()
list(REMOVE_DUPLICATES program_editions)
if(NOT programs)
  message(FATAL_ERROR "${programs_file}: no program")
endif()
if(product_name STREQUAL "")
  message(FATAL_ERROR "${programs_file}: no product name (a line `product = NAME`)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ProgramPhrases.cmake)
