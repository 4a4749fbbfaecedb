# tavik_module(<dotted.path> SOURCES <files...> [LOADS <dotted.paths...>] [LIBS <targets...>])
#
# Declares one module: a shared library whose target and file name is its dotted path
# (libtavik.utils.chunker.so). LOADS names the modules it loads, which become link
# dependencies, so that loading this module loads them too. LIBS are further libraries
# (Qt, spdlog, ...). Our own code compiles with warnings as errors. SOURCES are relative to the
# file that holds the call.
#
# A module is declared beside its code (see _tavik_check_module_folder): a module of one source
# file (`<leaf>.cpp`, with `<leaf>_main.cpp` when it runs as a program) in the folder of its
# parent path, any other in a folder of its own named after its dotted path, with its public
# header `<leaf>.h` beside that folder.
#
# Every module has a layer (tavik_layer(), cmake/layers.cmake). tavik_module() fails at
# configure time when the module has no layer, loads a module of a higher layer, or links VTK or
# Qt Widgets below the visuals layer. A module's links are all declared in its tavik_module()
# call: at the end of the configure step, a module that links a module or a view library
# elsewhere (target_link_libraries after the call) fails the configure step too.

# The layers, bottom to top.
set(TAVIK_LAYER_ORDER core storage dataobjects algorithms visuals widgets hub application)
# The lowest layer whose modules may link VTK or Qt Widgets.
set(TAVIK_VIEW_LAYER visuals)

# tavik_layer(<layer> <dotted.paths...>): gives each module the layer.
function(tavik_layer layer)
    if(NOT layer IN_LIST TAVIK_LAYER_ORDER)
        message(FATAL_ERROR "tavik_layer(${layer}): no such layer; the layers are "
                            "${TAVIK_LAYER_ORDER}")
    endif()
    foreach(module IN LISTS ARGN)
        get_property(known GLOBAL PROPERTY TAVIK_LAYER_OF_${module})
        if(known)
            message(FATAL_ERROR "tavik_layer(${layer}): ${module} is already in layer ${known}")
        endif()
        set_property(GLOBAL PROPERTY TAVIK_LAYER_OF_${module} ${layer})
    endforeach()
endfunction()

# The layer of `module` into `out_layer` and its rank (0 = core) into `out_rank`; both empty
# when the module has no layer.
function(_tavik_layer_of module out_layer out_rank)
    get_property(layer GLOBAL PROPERTY TAVIK_LAYER_OF_${module})
    set(rank "")
    if(layer)
        list(FIND TAVIK_LAYER_ORDER ${layer} rank)
    endif()
    set(${out_layer} "${layer}" PARENT_SCOPE)
    set(${out_rank} "${rank}" PARENT_SCOPE)
endfunction()

# True in `out` when `lib` is VTK or Qt Widgets (or a Qt library built on Qt Widgets).
function(_tavik_is_view_library lib out)
    set(view FALSE)
    if(lib MATCHES "^VTK::|^vtk|/libvtk|^Qt5::(Widgets|OpenGL|OpenGLExtensions|PrintSupport)$|libQt5Widgets")
        set(view TRUE)
    endif()
    set(${out} ${view} PARENT_SCOPE)
endfunction()

# Checks the links of module `name` (of rank `rank` in layer `layer`) against the layers;
# `where` says where the links were declared.
function(_tavik_check_links name layer rank where)
    list(FIND TAVIK_LAYER_ORDER ${TAVIK_VIEW_LAYER} view_rank)
    foreach(lib IN LISTS ARGN)
        if(lib MATCHES "^\\$<LINK_ONLY:(.*)>$")
            set(lib "${CMAKE_MATCH_1}")
        endif()
        _tavik_layer_of("${lib}" dep_layer dep_rank)
        if(dep_layer STREQUAL "" AND lib MATCHES "^tavik\\.")
            message(FATAL_ERROR "tavik_module(${name}): ${where} ${lib}, which has no layer: "
                                "register it with tavik_layer() in cmake/layers.cmake")
        endif()
        if(NOT dep_layer STREQUAL "" AND dep_rank GREATER rank)
            message(FATAL_ERROR "tavik_module(${name}): ${where} ${lib} of layer ${dep_layer}, "
                                "above its own layer ${layer}")
        endif()
        _tavik_is_view_library("${lib}" view)
        if(view AND rank LESS view_rank)
            message(FATAL_ERROR "tavik_module(${name}): ${where} ${lib}, but only modules of "
                                "layer ${TAVIK_VIEW_LAYER} and above may link VTK or Qt Widgets "
                                "(${name} is in layer ${layer})")
        endif()
    endforeach()
endfunction()

# At the end of the configure step: every module and view library a module links was declared
# in its tavik_module() call.
function(_tavik_check_module_links)
    get_property(modules GLOBAL PROPERTY TAVIK_MODULES)
    foreach(name IN LISTS modules)
        get_target_property(declared ${name} TAVIK_DECLARED_LINKS)
        get_target_property(links ${name} LINK_LIBRARIES)
        get_target_property(interface_links ${name} INTERFACE_LINK_LIBRARIES)
        foreach(lib IN LISTS links interface_links)
            if(lib MATCHES "^\\$<LINK_ONLY:(.*)>$")
                set(lib "${CMAKE_MATCH_1}")
            endif()
            _tavik_layer_of("${lib}" dep_layer dep_rank)
            _tavik_is_view_library("${lib}" view)
            if((view OR NOT dep_layer STREQUAL "" OR lib MATCHES "^tavik\\.")
               AND NOT lib IN_LIST declared)
                message(FATAL_ERROR "tavik_module(${name}): links ${lib} outside its "
                                    "tavik_module() call: list it under LOADS or LIBS there")
            endif()
        endforeach()
    endforeach()
endfunction()
get_property(_tavik_link_check_deferred GLOBAL PROPERTY TAVIK_LINK_CHECK_DEFERRED)
if(NOT _tavik_link_check_deferred)
    set_property(GLOBAL PROPERTY TAVIK_LINK_CHECK_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tavik_check_module_links)
endif()

set(TAVIK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Werror
    # g++ 12 reports false -Wrestrict overlaps in std::string at -O3 (GCC bug 105329).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

function(tavik_warnings target)
    target_compile_options(${target} PRIVATE ${TAVIK_WARNINGS})
endfunction()

# The module trees: the folders whose `tavik/` folder holds the modules' code. When set (the
# project sets it; a tree of its own may set it too), every module must be declared in the folder
# of its dotted path, or of its parent path when it has one source file.
# _tavik_check_module_folder(<name> <folder of the declaring file> <sources...>): fails the
# configure step when the module is declared elsewhere, or has several source files and no
# folder of its own; sets `TAVIK_MODULE_FOLDER` in the caller to the module's own folder when it
# has one, otherwise to "".
function(_tavik_check_module_folder name home)
    set(tree "")
    foreach(candidate IN LISTS TAVIK_MODULE_TREES)
        string(FIND "${home}/" "${candidate}/" at)
        if(at EQUAL 0)
            set(tree ${candidate})
        endif()
    endforeach()
    string(REPLACE "." "/" own "${name}")
    string(REGEX REPLACE "/[^/]+$" "" parent "${own}")
    string(REGEX REPLACE "^.*/" "" leaf "${own}")
    if(tree STREQUAL "")
        message(FATAL_ERROR "tavik_module(${name}) is declared in ${home}, outside the module "
                            "trees (${TAVIK_MODULE_TREES}): declare it in <tree>/${own}/ or "
                            "<tree>/${parent}/")
    endif()
    file(RELATIVE_PATH where ${tree} ${home})
    if(NOT where STREQUAL own AND NOT where STREQUAL parent)
        message(FATAL_ERROR "tavik_module(${name}) is declared in ${home}, which is not the folder "
                            "of its dotted path (${tree}/${own}) nor, for a module of one source "
                            "file, of its parent path (${tree}/${parent})")
    endif()
    foreach(source IN LISTS ARGN)
        get_filename_component(folder ${source} DIRECTORY)
        if(NOT folder STREQUAL home)
            message(FATAL_ERROR "tavik_module(${name}): the source ${source} lies outside ${home}, "
                                "the folder that declares the module")
        endif()
    endforeach()
    if(where STREQUAL own)
        set(TAVIK_MODULE_FOLDER ${home} PARENT_SCOPE)
        return()
    endif()
    set(others "")
    foreach(source IN LISTS ARGN)
        get_filename_component(file ${source} NAME)
        if(NOT file MATCHES "^${leaf}(_main)?\\.cpp$")
            list(APPEND others ${file})
        endif()
    endforeach()
    if(others)
        list(JOIN others ", " others)
        message(FATAL_ERROR "tavik_module(${name}) has no folder of its own, but sources other "
                            "than ${leaf}.cpp and ${leaf}_main.cpp (${others}): move them into "
                            "${tree}/${own}/ and declare the module there")
    endif()
    set(TAVIK_MODULE_FOLDER "" PARENT_SCOPE)
endfunction()

function(tavik_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LOADS;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "tavik_module(${name}) has no SOURCES")
    endif()
    # CMAKE_CURRENT_LIST_DIR is the folder of the file that calls tavik_module().
    set(sources "")
    foreach(source IN LISTS ARG_SOURCES)
        if(NOT IS_ABSOLUTE "${source}")
            set(source ${CMAKE_CURRENT_LIST_DIR}/${source})
        endif()
        cmake_path(NORMAL_PATH source)
        list(APPEND sources ${source})
    endforeach()
    set(TAVIK_MODULE_FOLDER "")
    if(TAVIK_MODULE_TREES)
        _tavik_check_module_folder(${name} ${CMAKE_CURRENT_LIST_DIR} ${sources})
    endif()
    # The public header of a module with a folder of its own lies beside the folder; automoc
    # finds a header only beside a source of the same name, so it is listed.
    if(TAVIK_MODULE_FOLDER)
        string(REGEX REPLACE "^.*\\." "" leaf "${name}")
        get_filename_component(above ${TAVIK_MODULE_FOLDER} DIRECTORY)
        if(EXISTS ${above}/${leaf}.h)
            list(APPEND sources ${above}/${leaf}.h)
        endif()
    endif()
    _tavik_layer_of(${name} layer rank)
    if(layer STREQUAL "")
        message(FATAL_ERROR "tavik_module(${name}) has no layer: register it with tavik_layer() "
                            "in cmake/layers.cmake")
    endif()
    _tavik_check_links(${name} ${layer} ${rank} loads ${ARG_LOADS})
    _tavik_check_links(${name} ${layer} ${rank} links ${ARG_LIBS})
    add_library(${name} SHARED ${sources})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "lib")
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/host>)
    target_link_libraries(${name} PUBLIC ${ARG_LOADS} ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES TAVIK_LAYER ${layer}
                                             TAVIK_DECLARED_LINKS "${ARG_LOADS};${ARG_LIBS}"
                                             TAVIK_DECLARED_IN ${CMAKE_CURRENT_LIST_DIR})
    tavik_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY TAVIK_MODULES ${name})
endfunction()

# tavik_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable, registered with CTest test by test, with every label given (`unit`
# when none). Suites labelled `gui` run under Xvfb and get the leak-check rules of Qt programs.
function(tavik_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    # Qt test programs tell the leak checker to pass over the system libraries' own leaks.
    if("gui" IN_LIST ARG_LABELS AND NOT "widgets/lsan_qt.cpp" IN_LIST ARG_SOURCES)
        list(APPEND ARG_SOURCES widgets/lsan_qt.cpp)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        TAVIK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
        TAVIK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    tavik_warnings(${name})
    set(labels ${ARG_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        TEST_LIST ${name}_TESTS
        DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests passes its PROPERTIES through several list expansions, which split a
    # list of labels into separate properties, so that every label after the first is lost. The
    # labels are set instead by a script CTest reads after the discovered tests.
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_script}
         "if(${name}_TESTS)\n"
         "    set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()
