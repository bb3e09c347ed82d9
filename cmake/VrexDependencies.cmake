# External libraries: the runtime dependencies, and the references the tests and benchmarks use.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(LOG4CPLUS REQUIRED IMPORTED_TARGET log4cplus)
pkg_check_modules(NETSNMP REQUIRED IMPORTED_TARGET netsnmp)

# Reference codecs for differential tests and benchmarks (libjbig ships no .pc file).
find_library(JBIG_LIBRARY NAMES jbig)
find_path(JBIG_INCLUDE_DIR NAMES jbig.h)
if(JBIG_LIBRARY AND JBIG_INCLUDE_DIR)
  add_library(Vrex::jbig UNKNOWN IMPORTED)
  set_target_properties(Vrex::jbig PROPERTIES
    IMPORTED_LOCATION ${JBIG_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${JBIG_INCLUDE_DIR})
endif()
pkg_check_modules(LIBJPEG IMPORTED_TARGET libjpeg)

if(VREX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The tests check our codecs and transforms against these references and run against the scanner
  # emulator: without one of them a large part of the tests would quietly be left out.
  find_program(PBMTOJBG_PROGRAM pbmtojbg)
  find_program(PAMFLIP_PROGRAM pamflip)
  set(missing)
  if(NOT TARGET Vrex::jbig)
    list(APPEND missing "libjbig (package libjbig-dev)")
  endif()
  if(NOT TARGET PkgConfig::LIBJPEG)
    list(APPEND missing "libjpeg (package libjpeg62-turbo-dev)")
  endif()
  if(NOT PBMTOJBG_PROGRAM)
    list(APPEND missing "pbmtojbg (package jbigkit-bin)")
  endif()
  if(NOT PAMFLIP_PROGRAM)
    list(APPEND missing "pamflip (package netpbm)")
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "The tests need ${missing}. scripts/setup installs every package of "
                        "scripts/packages.txt; or configure with -DVREX_BUILD_TESTS=OFF.")
  endif()
  if(NOT VREX_BUILD_TOOLS)
    message(FATAL_ERROR "The tests run against the scanner emulator: configure with -DVREX_BUILD_TOOLS=ON, "
                        "or with -DVREX_BUILD_TESTS=OFF.")
  endif()
endif()
