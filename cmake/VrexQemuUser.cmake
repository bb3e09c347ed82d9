# Under qemu-user (the cross build's emulator) the programs of the build get a preloaded library that
# gives them the target's numbers where qemu passes the host's through (a socket's pending error).
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "qemu")
  set(VREX_QEMU_PRELOAD_DIR ${CMAKE_BINARY_DIR}/qemu-user)
  add_library(vrex_qemu_preload SHARED ${CMAKE_CURRENT_LIST_DIR}/qemu-user/SocketErrorTranslation.c)
  set_target_properties(vrex_qemu_preload PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VREX_QEMU_PRELOAD_DIR})
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_PRELOAD=${VREX_QEMU_PRELOAD_DIR}/libvrex_qemu_preload.so)
endif()
