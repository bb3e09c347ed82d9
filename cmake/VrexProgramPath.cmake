# vrex_program_path(VAR TARGET)
# Sets VAR to a path that a test can exec to run the executable TARGET of this build. Natively that
# is the program itself. In a cross build the kernel cannot run it (the test itself runs under the
# emulator), so VAR names a host shell script that starts the program under the emulator.
function(vrex_program_path var target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(command)
  foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:${target}>")
    string(APPEND command "'${word}' ")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-under-emulator.sh)
  file(GENERATE OUTPUT ${script} CONTENT "#!/bin/sh\nexec ${command}\"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${var} ${script} PARENT_SCOPE)
endfunction()
