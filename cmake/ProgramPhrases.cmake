# The phrases that programs.txt gives the packages and the documents, made
# where the list is read so that every reader, CMake or not, has the same:
# `product_summary`, the one-line summary of the Windows ZIP and the Debian
# package, which names the programs' languages, and the functions that the
# documents' lists are made and filled in with.

# Sets `out` to the words after the conjunction as English prose lists them:
# with "and", "a", "a and b", "a, b and c".
function(join_as_prose out conjunction)
  set(words ${ARGN})
  list(POP_BACK words last)
  list(JOIN words ", " text)
  if(words)
    string(APPEND text " ${conjunction} ")
  endif()
  set(${out} "${text}${last}" PARENT_SCOPE)
endfunction()

# Sets `out` to the name of an edition's language, as the edition's name
# with a capital: "spanish" gives "Spanish".
function(language_of out edition)
  string(SUBSTRING ${edition} 0 1 initial)
  string(SUBSTRING ${edition} 1 -1 rest)
  string(TOUPPER ${initial} initial)
  set(${out} "${initial}${rest}" PARENT_SCOPE)
endfunction()

# The summary names the languages ("in English and Spanish"), each edition
# once, so that a new row needs no word here. lintian fails a synopsis longer
# than 80 characters: past that it counts them instead ("in five languages").
set(languages "")
foreach(edition IN LISTS program_editions)
  language_of(language ${edition})
  list(APPEND languages ${language})
endforeach()
join_as_prose(languages and ${languages})
set(product_summary "seven counting programs behind a one-line menu, in ${languages}")
string(LENGTH "${product_summary}" summary_length)
if(summary_length GREATER 80)
  list(LENGTH program_editions count)
  set(count_words two three four five six seven eight nine ten eleven twelve)
  if(count LESS_EQUAL 12)
    math(EXPR at "${count} - 2")
    list(GET count_words ${at} count)
  endif()
  set(product_summary "seven counting programs behind a one-line menu, in ${count} languages")
endif()

# Writes the document `input`, below the source folder, to `output` with
# its @NAME@ filled in, as configure_file does (the arguments after them go
# to it). configure_file leaves a name that is not set empty, without a word:
# here such a name, a slip in a placeholder, stops the configuration instead.
function(fill_document input output)
  file(READ ${PROJECT_SOURCE_DIR}/${input} text)
  string(REGEX MATCHALL "@[A-Za-z_][A-Za-z0-9_]*@" placeholders "${text}")
  foreach(placeholder IN LISTS placeholders)
    string(REPLACE "@" "" name ${placeholder})
    if(NOT DEFINED ${name})
      message(FATAL_ERROR "${input}: ${placeholder} names nothing that the configuration fills in")
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/${input} ${output} @ONLY ${ARGN})
endfunction()
