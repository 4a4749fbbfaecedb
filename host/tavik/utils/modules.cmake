tavik_module(tavik.utils.functions SOURCES functions.cpp LIBS tsl::ordered_map)
tavik_module(tavik.utils.logger SOURCES logger.cpp LIBS spdlog::spdlog fmt::fmt)
tavik_module(tavik.utils.print_overload SOURCES print_overload.cpp LIBS fmt::fmt)
tavik_module(tavik.utils.envars SOURCES envars.cpp)
tavik_module(tavik.utils.plotting SOURCES plotting.cpp)
tavik_module(tavik.utils.dbapi
    SOURCES dbapi.cpp
    LOADS tavik.core
    LIBS SQLiteCpp SQLite::SQLite3)
tavik_module(tavik.utils.sqlite_array
    SOURCES sqlite_array.cpp
    LOADS tavik.core tavik.utils.dbapi)
tavik_module(tavik.utils.qthelpers
    SOURCES qthelpers.cpp
    LOADS tavik.gui.slotguard tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.utils.convert_parms
    SOURCES convert_parms.cpp
    LOADS tavik.core tavik.utils.convert_grid)
tavik_module(tavik.utils.print_dict
    SOURCES print_dict.cpp
    LOADS tavik.utils.print_overload)
tavik_module(tavik.utils.icon_manager SOURCES icon_manager.cpp LIBS Qt5::Widgets)
tavik_module(tavik.utils.misc SOURCES misc.cpp LIBS Qt5::Core)
tavik_module(tavik.utils.copy_to_clipboard
    SOURCES copy_to_clipboard.cpp
    LOADS tavik.core
    LIBS Qt5::Gui)
# The 2-D Delaunay triangulation with point location and nearest vertex, on CGAL.
tavik_module(tavik.utils.delaunay2d
    SOURCES delaunay2d.cpp
    LOADS tavik.core
    LIBS CGAL::CGAL TBB::tbb)
# CGAL's k-d tree builds in parallel with TBB. tavik.utils.delaunay2d and tavik.utils.griddata
# compile CGAL's headers with the same settings, so that no CGAL template differs between them.
target_compile_definitions(tavik.utils.delaunay2d PRIVATE CGAL_LINKED_WITH_TBB)
# The worker thread of the operations hub.
tavik_module(tavik.utils.worker_thread
    SOURCES worker_thread.cpp
    LOADS tavik.core tavik.gui.slotguard
    LIBS Threads::Threads)
tavik_module(tavik.utils.convert_grid
    SOURCES convert_grid.cpp
    LOADS tavik.core
    LIBS Eigen3::Eigen)
tavik_module(tavik.utils.dframe SOURCES dframe.cpp LOADS tavik.core)
# Vector geometry and the mesh data of surface visuals, read by the vertex normals.
# The angles take their arc tangents from glibc's vector maths library where it exists.
find_library(TAVIK_MVEC_LIBRARY mvec)
set(_tavik_mvec "")
if(TAVIK_MVEC_LIBRARY)
    set(_tavik_mvec ${TAVIK_MVEC_LIBRARY})
endif()
tavik_module(tavik.utils.vector SOURCES vector.cpp LIBS Eigen3::Eigen ${_tavik_mvec})
if(TAVIK_MVEC_LIBRARY)
    target_compile_definitions(tavik.utils.vector PRIVATE TAVIK_HAVE_MVEC)
endif()
tavik_module(tavik.utils.meshdata
    SOURCES meshdata.cpp
    LOADS tavik.core
    LIBS Eigen3::Eigen TBB::tbb)
