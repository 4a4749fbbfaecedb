# tavik_module(<dotted.path> SOURCES <files...> [LOADS <dotted.paths...>] [LIBS <targets...>])
#
# Declares one module: a shared library whose target and file name is its dotted path
# (libtavik.utils.chunker.so). LOADS names the modules it loads, which become link
# dependencies, so that loading this module loads them too. LIBS are further libraries
# (Qt, spdlog, ...). Our own code compiles with warnings as errors.
set(TAVIK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Werror
    # g++ 12 reports false -Wrestrict overlaps in std::string at -O3 (GCC bug 105329).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

function(tavik_warnings target)
    target_compile_options(${target} PRIVATE ${TAVIK_WARNINGS})
endfunction()

function(tavik_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LOADS;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "tavik_module(${name}) has no SOURCES")
    endif()
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "lib")
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/host>)
    target_link_libraries(${name} PUBLIC ${ARG_LOADS} ${ARG_LIBS})
    tavik_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY TAVIK_MODULES ${name})
endfunction()

# tavik_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [GUI])
# One GoogleTest executable, registered with CTest test by test. GUI suites run under Xvfb.
function(tavik_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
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
        PROPERTIES LABELS "${labels}"
        DISCOVERY_TIMEOUT 60)
endfunction()
