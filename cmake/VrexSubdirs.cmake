# vrex_add_all_subdirectories(): adds every direct subdirectory that has a CMakeLists.txt, so that
# a new test, benchmark or tool directory needs no edit of its parent. Directories named as
# arguments come first (helpers that the others use), the rest in name order.
macro(vrex_add_all_subdirectories)
  file(GLOB _vrex_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _vrex_children)
  set(_vrex_first ${ARGN})
  if(_vrex_first)
    list(REMOVE_ITEM _vrex_children ${_vrex_first})
    list(PREPEND _vrex_children ${_vrex_first})
  endif()
  foreach(_vrex_child ${_vrex_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_vrex_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_vrex_child}/CMakeLists.txt)
      add_subdirectory(${_vrex_child})
    endif()
  endforeach()
endmacro()
