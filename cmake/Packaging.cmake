# What installing puts where, and the Windows ZIP that `cpack` makes from it.
#
# `cmake --install` installs what every platform wants: every program of
# programs.txt, on Windows at the top of the install with the programs' user
# guides, the licence and the notices of the statically linked runtimes
# beside them; elsewhere in CMAKE_INSTALL_BINDIR, with the programs' man
# pages and the users' README, whose lists of the programs
# cmake/UserDocuments.cmake fills in.
# The Debian package is made from debian/ with dpkg-buildpackage, whose own
# tools compress, strip and add Debian's files; docs/packaging.md tells how.
#
# The ZIP is reproducible: its timestamps come from SOURCE_DATE_EPOCH, taken
# from the environment when set, or else from the date of the commit that is
# checked out.
if(WIN32)
  # In the ZIP the programs sit at the top, beside the guides that name them.
  install(TARGETS ${programs} RUNTIME DESTINATION .)
  # Notepad before Windows 10 1809 shows a text without CR LF as one line,
  # so every text of the ZIP is written with CR LF, whatever the checkout has.
  # A text may name every program as @WINDOWS_PROGRAMS@, "tallik.exe and
  # cuentik.exe", as the runtimes' notices do.
  list(TRANSFORM programs APPEND .exe OUTPUT_VARIABLE windows_programs)
  join_as_prose(WINDOWS_PROGRAMS and ${windows_programs})
  set(windows_texts "")
  foreach(program IN LISTS programs)
    list(APPEND windows_texts packaging/windows/${program_${program}_guide})
  endforeach()
  list(APPEND windows_texts LICENSE packaging/windows/THIRD-PARTY-NOTICES.txt)
  list(REMOVE_DUPLICATES windows_texts)
  foreach(text IN LISTS windows_texts)
    get_filename_component(name ${text} NAME)
    set(crlf_text ${PROJECT_BINARY_DIR}/packaging/${name})
    fill_document(${text} ${crlf_text} NEWLINE_STYLE CRLF)
    install(FILES ${crlf_text} DESTINATION .)
  endforeach()
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(cmake/UserDocuments.cmake)
  if(TALLIK_STATIC)
    # The Linux archive's own README and the licence sit at its top, where
    # whoever unpacks it looks first.
    install(FILES packaging/linux/README.txt LICENSE DESTINATION .)
    set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  endif()
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The tallik and cuentik authors")
# The summary names the programs' languages, from programs.txt
# (cmake/ProgramPhrases.cmake); the Debian package's synopsis is the same.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${product_summary}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
if(TALLIK_STATIC)
  set(CPACK_GENERATOR TGZ)
  find_program(CPACK_GNU_TAR NAMES gtar tar REQUIRED)
  find_program(CPACK_GZIP gzip REQUIRED)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ReproducibleTarball.cmake)
else()
  set(CPACK_GENERATOR ZIP)
endif()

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
