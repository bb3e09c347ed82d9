# Installation where SANE's dll loader finds the backend: the library in the "sane" directory under
# the library directory that sane-backends' pkg-config file names, the dll.d entry that enables the
# backend, and the man page.
include(GNUInstallDirs)
pkg_get_variable(VREX_SANE_PC_LIBDIR sane-backends libdir)
if(CMAKE_SYSROOT AND VREX_SANE_PC_LIBDIR MATCHES "^${CMAKE_SYSROOT}(/.*)$")
  set(VREX_SANE_PC_LIBDIR "${CMAKE_MATCH_1}")
endif()
if(NOT VREX_SANE_PC_LIBDIR)
  set(VREX_SANE_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
endif()
set(VREX_SANE_BACKEND_DIR "${VREX_SANE_PC_LIBDIR}/sane" CACHE PATH "Directory of the SANE backends")
set(VREX_SANE_CONFIG_DIR "/etc/sane.d" CACHE PATH "SANE's configuration directory (holds dll.d)")

install(TARGETS sane-vrex
  LIBRARY DESTINATION "${VREX_SANE_BACKEND_DIR}" NAMELINK_SKIP)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/lib/dll.d/vrex DESTINATION "${VREX_SANE_CONFIG_DIR}/dll.d")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/lib/sane-vrex.5.in ${CMAKE_CURRENT_BINARY_DIR}/sane-vrex.5 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sane-vrex.5 DESTINATION "${CMAKE_INSTALL_MANDIR}/man5")
