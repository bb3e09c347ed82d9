# vrex_add_all_subdirectories(): adds every direct subdirectory that has a CMakeLists.txt, so that
# a new test, benchmark or tool directory needs no edit of its parent.
macro(vrex_add_all_subdirectories)
  file(GLOB _vrex_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _vrex_children)
  foreach(_vrex_child ${_vrex_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_vrex_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_vrex_child}/CMakeLists.txt)
      add_subdirectory(${_vrex_child})
    endif()
  endforeach()
endmacro()
