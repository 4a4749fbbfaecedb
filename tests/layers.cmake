# The layer check itself: a tiny tree with one wrong link per case must fail to configure with
# its message, and the sound tree must configure.
foreach(case sound upward vtk_below_visuals widgets_below_visuals loads_unregistered no_layer
             linked_elsewhere)
    add_test(NAME LayerCheck.${case}
        COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/layers
                -DBINARY=${CMAKE_CURRENT_BINARY_DIR}/layers/${case}
                -DCMAKE_DIR=${PROJECT_SOURCE_DIR}/cmake -DGENERATOR=${CMAKE_GENERATOR}
                -DCXX=${CMAKE_CXX_COMPILER}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_case.cmake)
    set_tests_properties(LayerCheck.${case} PROPERTIES LABELS "unit;layers")
endforeach()

# The folder check: a module is declared in the folder of its dotted path, or of its parent path
# when it has one source file; a tiny tree with one misplaced module per case must fail to
# configure with its message, and the sound tree must configure.
foreach(case folders_sound folders_no_own_folder folders_wrong_folder folders_fragment_at_top
             folders_source_elsewhere folders_outside_trees)
    add_test(NAME LayerCheck.${case}
        COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/layers/folders
                -DBINARY=${CMAKE_CURRENT_BINARY_DIR}/layers/${case}
                -DCMAKE_DIR=${PROJECT_SOURCE_DIR}/cmake -DGENERATOR=${CMAKE_GENERATOR}
                -DCXX=${CMAKE_CXX_COMPILER}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_case.cmake)
    set_tests_properties(LayerCheck.${case} PROPERTIES LABELS "unit;layers")
endforeach()

# Every built module below the visuals layer (data objects, readers, algorithms and what they
# stand on) loads no VTK and no Qt Widgets, also through the modules it loads.
get_property(_tavik_modules GLOBAL PROPERTY TAVIK_MODULES)
list(FIND TAVIK_LAYER_ORDER ${TAVIK_VIEW_LAYER} _tavik_view_rank)
set(_tavik_below_view "")
foreach(_module IN LISTS _tavik_modules)
    get_target_property(_layer ${_module} TAVIK_LAYER)
    list(FIND TAVIK_LAYER_ORDER ${_layer} _rank)
    if(_rank LESS _tavik_view_rank)
        list(APPEND _tavik_below_view ${_module})
    endif()
endforeach()
list(JOIN _tavik_below_view "|" _tavik_below_view)
add_test(NAME LayerCheck.no_view_libraries_below_visuals
    COMMAND ${CMAKE_COMMAND} -DMODULE_DIR=${TAVIK_MODULE_DIR} "-DMODULES=${_tavik_below_view}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_no_view_libraries.cmake)
set_tests_properties(LayerCheck.no_view_libraries_below_visuals PROPERTIES LABELS "unit;layers")

# The layer table of the module map lists exactly the modules of each layer of cmake/layers.cmake,
# and every module's row names the folder that declares it.
set(_tavik_folders "")
foreach(_module IN LISTS _tavik_modules)
    get_target_property(_declared_in ${_module} TAVIK_DECLARED_IN)
    file(RELATIVE_PATH _declared_in ${PROJECT_SOURCE_DIR} ${_declared_in})
    list(APPEND _tavik_folders "${_module}=${_declared_in}")
endforeach()
list(JOIN _tavik_folders "|" _tavik_folders)
add_test(NAME LayerCheck.module_map
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${PROJECT_SOURCE_DIR}/cmake/layers.cmake
            -DMAP=${PROJECT_SOURCE_DIR}/docs/modules.md "-DFOLDERS=${_tavik_folders}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_module_map.cmake)
set_tests_properties(LayerCheck.module_map PROPERTIES LABELS "unit;layers")
# The map check itself: a map whose row puts a module of its own folder in the folder above.
add_test(NAME LayerCheck.module_map_wrong_folder
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_CURRENT_SOURCE_DIR}/layers/map/layers.cmake
            -DMAP=${CMAKE_CURRENT_SOURCE_DIR}/layers/map/modules.md
            "-DFOLDERS=tavik.t.single=src/tavik/t|tavik.t.several=src/tavik/t/several"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_module_map.cmake)
set_tests_properties(LayerCheck.module_map_wrong_folder PROPERTIES LABELS "unit;layers"
    PASS_REGULAR_EXPRESSION "the row of tavik\\.t\\.several gives the folder src/tavik/t, but")
