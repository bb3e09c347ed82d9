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
endif()
