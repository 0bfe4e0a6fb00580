# Run by cpack after it packs (CPACK_POST_BUILD_SCRIPTS): writes each
# .tar.gz it made again, with GNU tar, from the folder that cpack packed, so
# that the same files give the same bytes: entries sorted by name, owned by
# 0:0, no write bit for group or others whatever the umask was, dated
# SOURCE_DATE_EPOCH, and gzip's header without a name or a time.
# cpack's own archive keeps the order in which the file system lists the
# folder, and the owner who built it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "[.]tar[.]gz$")
    continue()
  endif()
  set(dated "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(dated --mtime=@$ENV{SOURCE_DATE_EPOCH})
  endif()
  get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
  execute_process(
    COMMAND ${CPACK_GNU_TAR} --create --file=- --format=gnu --sort=name
      --owner=0 --group=0 --numeric-owner --mode=u+rw,go-w ${dated}
      --directory=${CPACK_TOPLEVEL_DIRECTORY} ${top}
    COMMAND ${CMAKE_COMMAND} -E env --unset=GZIP ${CPACK_GZIP} -9 --no-name
    OUTPUT_FILE ${package}
    RESULTS_VARIABLE statuses)
  if(NOT statuses MATCHES "^0;0$")
    message(FATAL_ERROR "writing ${package} again with ${CPACK_GNU_TAR} and ${CPACK_GZIP} failed: ${statuses}")
  endif()
endforeach()
