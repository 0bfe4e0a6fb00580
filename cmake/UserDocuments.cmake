# The man pages and the users' README, as installing puts them on POSIX, with
# what programs.txt can say filled in, so that a new row needs no word in
# them: fill_document writes each into the build folder, below man/ and
# packaging/, where `man -l` reads the pages as they install.
#
# - @product_name@ in the README: the `product =` line of programs.txt;
# - @SEE_ALSO@ in a man page: the other programs' pages, `.BR NAME (SECTION)`
#   each, a comma between them, with the page's own words after;
# - @PROGRAMS_IN_LANGUAGES@ in the README: "`tallik` in English and
#   `cuentik` in Spanish"; @PROGRAMS_TYPED@: "`tallik` or `cuentik`";
#   @MAN_COMMANDS@: "`man tallik` and `man cuentik`"; and
#   @MAN_IN_LANGUAGES@: a sentence for each page in a language's folder,
#   "`man -L es cuentik` shows cuentik's page in Spanish." (the page in the
#   program's own language).

# The pages' references, each program's at its first page's section, and the
# README's lists.
set(page_references "")
set(programs_in_languages "")
set(programs_typed "")
set(man_commands "")
set(MAN_IN_LANGUAGES "")
foreach(program IN LISTS programs)
  list(GET program_${program}_man_pages 0 first_page)
  string(REGEX REPLACE ".*[.]" "" section ${first_page})
  list(APPEND page_references ".BR ${program} (${section})")
  language_of(language ${program_${program}_edition})
  list(APPEND programs_in_languages "`${program}` in ${language}")
  list(APPEND programs_typed "`${program}`")
  list(APPEND man_commands "`man ${program}`")
  foreach(page IN LISTS program_${program}_man_pages)
    get_filename_component(page_language ${page} DIRECTORY)
    if(page_language)
      string(APPEND MAN_IN_LANGUAGES
        "`man -L ${page_language} ${program}` shows ${program}'s page in ${language}.\n")
    endif()
  endforeach()
endforeach()
join_as_prose(PROGRAMS_IN_LANGUAGES and ${programs_in_languages})
join_as_prose(PROGRAMS_TYPED or ${programs_typed})
join_as_prose(MAN_COMMANDS and ${man_commands})
string(STRIP "${MAN_IN_LANGUAGES}" MAN_IN_LANGUAGES)

# docs/man/PAGE.N goes to section N, and docs/man/LANGUAGE/PAGE.N to the same
# section of that language.
foreach(program IN LISTS programs)
  set(SEE_ALSO ${page_references})
  list(FILTER SEE_ALSO EXCLUDE REGEX "^[.]BR ${program} ")
  list(JOIN SEE_ALSO ",\n" SEE_ALSO)
  foreach(page IN LISTS program_${program}_man_pages)
    get_filename_component(language ${page} DIRECTORY)
    string(REGEX REPLACE ".*[.]" "man" section ${page})
    if(language)
      set(section ${language}/${section})
    endif()
    fill_document(docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page})
    install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
  endforeach()
endforeach()

fill_document(packaging/posix/README.md ${PROJECT_BINARY_DIR}/packaging/README.md)
install(FILES ${PROJECT_BINARY_DIR}/packaging/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
