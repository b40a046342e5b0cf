# qbank_subdirs(<dir>...): adds each listed sub-folder that has a CMakeLists.txt, so work on
# one folder never has to edit the list that includes it.
macro(qbank_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endmacro()
