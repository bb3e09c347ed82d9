# Cross build for 64-bit little-endian MIPS (the product's CPU) against a private sysroot made by
# scripts/mips64el-sysroot; CTest runs the test programs under qemu-user.
# The sysroot comes from -DVREX_MIPS_SYSROOT=..., the environment variable of the same name, or the
# default cache directory beside the sources.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(CMAKE_LIBRARY_ARCHITECTURE mips64el-linux-gnuabi64)

set(CMAKE_C_COMPILER mips64el-linux-gnuabi64-gcc)
set(CMAKE_CXX_COMPILER mips64el-linux-gnuabi64-g++)

if(NOT VREX_MIPS_SYSROOT)
  if(DEFINED ENV{VREX_MIPS_SYSROOT})
    set(VREX_MIPS_SYSROOT "$ENV{VREX_MIPS_SYSROOT}")
  else()
    get_filename_component(VREX_MIPS_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-mips64el-sysroot/root" ABSOLUTE)
  endif()
endif()
if(NOT EXISTS "${VREX_MIPS_SYSROOT}/.complete")
  message(FATAL_ERROR "No complete mips64el sysroot at ${VREX_MIPS_SYSROOT}: run scripts/mips64el-sysroot")
endif()
# try_compile projects read this file again: hand them the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VREX_MIPS_SYSROOT)

# Without --sysroot the cross compiler would read the host's headers and libraries.
set(CMAKE_SYSROOT "${VREX_MIPS_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${VREX_MIPS_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR}
    "${VREX_MIPS_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:${VREX_MIPS_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VREX_MIPS_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# qemu-user resolves absolute paths in the sysroot first (its /etc and /usr/share win over the host's).
find_program(VREX_QEMU_MIPS64EL qemu-mips64el REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VREX_QEMU_MIPS64EL};-L;${VREX_MIPS_SYSROOT}")
