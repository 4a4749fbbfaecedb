# Configures the tiny tree of this folder with one case and checks the outcome:
#   cmake -DCASE=<case> -DSOURCE=<this folder> -DBINARY=<scratch folder> -DCMAKE_DIR=<cmake/>
#         -DGENERATOR=<generator> -DCXX=<compiler> -P check_case.cmake
# "sound" and "folders_sound" must configure; every other case must fail with its message.
set(expected_sound "")
set(expected_upward
    "tavik_module\\(tavik.t.core\\): loads tavik.t.object of layer dataobjects, above its own layer core")
set(expected_vtk_below_visuals
    "tavik_module\\(tavik.t.object\\): links VTK::RenderingCore, but only modules of layer visuals and above may link VTK or Qt Widgets \\(tavik.t.object is in layer dataobjects\\)")
set(expected_widgets_below_visuals
    "tavik_module\\(tavik.t.algorithm\\): links Qt5::Widgets, but only modules of layer visuals and above may link VTK or Qt Widgets \\(tavik.t.algorithm is in layer algorithms\\)")
set(expected_loads_unregistered
    "tavik_module\\(tavik.t.core\\): loads tavik.t.nowhere, which has no layer: register it with tavik_layer\\(\\) in cmake/layers.cmake")
set(expected_no_layer
    "tavik_module\\(tavik.t.stray\\) has no layer: register it with tavik_layer\\(\\) in cmake/layers.cmake")
set(expected_linked_elsewhere
    "tavik_module\\(tavik.t.object\\): links tavik.t.algorithm outside its tavik_module\\(\\) call: list it under LOADS or LIBS there")
# The folder cases configure the tree of folders/ (a module's declaration beside its code).
set(expected_folders_sound "")
set(expected_folders_no_own_folder
    "tavik_module\\(tavik.t.flat\\) has no folder of its own, but sources other than flat.cpp and flat_main.cpp \\(flat_part.cpp\\): move them into [^ ]*/tree/tavik/t/flat/ and declare the module there")
set(expected_folders_wrong_folder
    "tavik_module\\(tavik.t.other\\) is declared in [^ ]*/tree/tavik/t/several, which is not the folder of its dotted path \\([^ ]*/tree/tavik/t/other\\) nor, for a module of one source file, of its parent path \\([^ ]*/tree/tavik/t\\)")
set(expected_folders_fragment_at_top
    "tavik_module\\(tavik.t.stray\\) is declared in [^ ]*/tree, which is not the folder of its dotted path")
set(expected_folders_source_elsewhere
    "tavik_module\\(tavik.t.reach\\): the source [^ ]*/tree/tavik/t/several/part.cpp lies outside [^ ]*/tree/tavik/t, the folder that declares the module")
set(expected_folders_outside_trees
    "tavik_module\\(tavik.t.outside\\) is declared in [^ ]*/folders, outside the module trees")
if(NOT DEFINED expected_${CASE})
    message(FATAL_ERROR "unknown case '${CASE}'")
endif()

file(REMOVE_RECURSE ${BINARY})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DTAVIK_CMAKE_DIR=${CMAKE_DIR} -DTAVIK_CASE=${CASE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
# CMake wraps long messages; the check reads them as one line.
string(REGEX REPLACE "[ \n]+" " " text "${out} ${err}")
if(CASE MATCHES "sound$")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the sound tree failed to configure:\n${out}\n${err}")
    endif()
else()
    if(status EQUAL 0)
        message(FATAL_ERROR "case ${CASE} configured, but must fail")
    endif()
    if(NOT text MATCHES "${expected_${CASE}}")
        message(FATAL_ERROR "case ${CASE} failed without its message:\n${out}\n${err}")
    endif()
endif()
