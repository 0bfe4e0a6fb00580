# GoogleTest for the unit tests, from the first of: an installed package
# (find_package(GTest), so for this build's target only), a source tree on this
# machine (Debian's googletest package puts one in /usr/src/googletest, and
# FETCHCONTENT_SOURCE_DIR_GOOGLETEST names another), or, when
# TALLIK_DOWNLOAD_GOOGLETEST is ON, a pinned release from the network.
# Sets TALLIK_GOOGLETEST_FOUND; with none of them the caller leaves the unit
# tests out, so that a build never waits on a download it was not asked for.
include_guard(GLOBAL)
include(FetchContent)
include(GoogleTest)

option(TALLIK_DOWNLOAD_GOOGLETEST "Download GoogleTest when it is neither installed nor on this machine as source" OFF)

# A source directory, once named, takes the place of find_package in
# FetchContent: name Debian's only when no package is found.
find_package(GTest QUIET)
if(NOT GTest_FOUND AND NOT DEFINED FETCHCONTENT_SOURCE_DIR_GOOGLETEST
   AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(FETCHCONTENT_SOURCE_DIR_GOOGLETEST /usr/src/googletest)
endif()
if(GTest_FOUND OR FETCHCONTENT_SOURCE_DIR_GOOGLETEST OR TALLIK_DOWNLOAD_GOOGLETEST)
  FetchContent_Declare(googletest
    URL https://github.com/google/googletest/archive/refs/tags/v1.14.0.tar.gz
    URL_HASH SHA256=8ad598c73ad796e0d8280b082cebd82a630d73e73cd3c70057938a6501bba5d7
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE
    FIND_PACKAGE_ARGS NAMES GTest
  )
  # Built from source, GoogleTest is only a test dependency: not installed,
  # without GoogleMock, and its own warnings are not this project's errors.
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  set(gtest_force_shared_crt OFF)
  FetchContent_MakeAvailable(googletest)
  foreach(gtest_target IN ITEMS gtest gtest_main)
    if(TARGET ${gtest_target})
      set_target_properties(${gtest_target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    endif()
  endforeach()
  set(TALLIK_GOOGLETEST_FOUND TRUE)
else()
  set(TALLIK_GOOGLETEST_FOUND FALSE)
endif()
