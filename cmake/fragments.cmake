# tavik_include_fragments(): includes every *.cmake file of the calling folder in name order.
# Each group of tests, benchmarks or fuzz targets declares itself in a fragment of its own
# (tests/projvault.cmake, bench/projvault.cmake, ...), so that groups can be added without
# touching shared files.
macro(tavik_include_fragments)
    file(GLOB _tavik_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    list(SORT _tavik_fragments)
    foreach(_fragment IN LISTS _tavik_fragments)
        include(${_fragment})
    endforeach()
endmacro()

# tavik_include_module_files(): includes every `modules.cmake` below the calling folder, in path
# order. Each one declares the modules of its own folder (cmake/TavikModule.cmake says which
# folder a module belongs in), with paths relative to that folder.
macro(tavik_include_module_files)
    file(GLOB_RECURSE _tavik_module_files CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/modules.cmake)
    list(SORT _tavik_module_files)
    foreach(_module_file IN LISTS _tavik_module_files)
        include(${_module_file})
    endforeach()
endmacro()
