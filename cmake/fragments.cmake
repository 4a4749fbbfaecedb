# tavik_include_fragments(): includes every *.cmake file of the calling folder in name order.
# Each group of modules declares itself in a fragment of its own (src/projvault.cmake,
# tests/projvault.cmake, ...), so that groups can be added without touching shared files.
macro(tavik_include_fragments)
    file(GLOB _tavik_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    list(SORT _tavik_fragments)
    foreach(_fragment IN LISTS _tavik_fragments)
        include(${_fragment})
    endforeach()
endmacro()
