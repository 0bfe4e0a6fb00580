# What installing puts where, and the packages `cpack` makes from it.
#
# Both programs go to CMAKE_INSTALL_BINDIR. On Windows the README, the licence
# and the notices of the statically linked runtimes go beside them, and
# `cpack -G ZIP` packs them. Elsewhere the README, the man pages, and the
# copyright file and changelog that Debian asks for go to the usual places,
# and `cpack -G DEB` makes the Debian package.
#
# The packages are reproducible: their timestamps come from SOURCE_DATE_EPOCH,
# taken from the environment when set, or else from the date of the commit
# that is checked out.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The tallik and cuentik authors")
set(CPACK_PACKAGE_CONTACT "tallik and cuentik maintainers <maintainers@users.noreply.c-seed-a773cc0f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven counting programs behind a one-line menu, in English and Spanish")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR ZIP)

if(WIN32)
  install(FILES README.md LICENSE packaging/windows/THIRD-PARTY-NOTICES.txt DESTINATION .)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Debian wants its documentation files compressed, with no name or time in
  # the gzip header, so that two builds give the same bytes.
  find_program(GZIP gzip)
  set(compressed)
  foreach(source IN ITEMS docs/man/tallik.1 docs/man/cuentik.1 packaging/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
      COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND compressed ${output})
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/packaging/tallik.1.gz ${PROJECT_BINARY_DIR}/packaging/cuentik.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME changelog.Debian.gz)
  install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${PROJECT_NAME})
endif()

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tallik and cuentik are two small interactive console programs. Each shows
a one-line menu, reads a number from 1 to 7 and runs one of seven counting
programs once: 1 to 10, 90 to 100, the even numbers from 90 to 100, 3 down
to 1, the odd numbers from 99 down to 91, 1 up to a typed number, and the
even numbers between two typed numbers.
.
tallik is the English edition, and ends every program with a pause that
waits for a key. cuentik is the Spanish edition, with no pause.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_status ERROR_QUIET)
    if(NOT git_status EQUAL 0)
      set(source_date_epoch "")
    endif()
  endif()
endif()
# cpack reads this file when it starts, and hands the date to the archivers.
set(CPACK_SOURCE_DATE_EPOCH "${source_date_epoch}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
include(CPack)
