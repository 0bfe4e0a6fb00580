# `cpack` in a build tree makes a ZIP of both programs and the README.
install(FILES README.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tallik-cuentik)
if(WIN32)
  set(CPACK_SYSTEM_NAME windows-x86_64)
endif()
include(CPack)
