# Read by cpack before it packs: the date that every file in a package
# carries, so that the same commit packs to the same bytes.
if(CPACK_SOURCE_DATE_EPOCH AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SOURCE_DATE_EPOCH}")
endif()
