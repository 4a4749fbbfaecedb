# Computational cores of the hub's point, line and object operations.
tavik_module(tavik.utils.propcalc
    SOURCES tavik/utils/propcalc.cpp tavik/utils/propcalc_parse.cpp
    LOADS tavik.core
    LIBS TBB::tbb tsl::ordered_map)
tavik_module(tavik.utils.nearfault
    SOURCES tavik/utils/nearfault.cpp
    LOADS tavik.core tavik.utils.logger
    LIBS TBB::tbb)
# Every caller of the distance rule must compute the same bits: no fused multiply-add.
set_source_files_properties(tavik/utils/nearfault.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
tavik_module(tavik.utils.objedit
    SOURCES tavik/utils/objedit.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.convert_grid tavik.gopoint.point
          tavik.goline.line tavik.gotsurf.surface tavik.gogsurf.surface tavik.gocube.cube
          tavik.golabel.label tavik.gosurvey.survey)
# The hub's point, line and object operations join the hub's own module.
target_sources(tavik.utils.sprigs PRIVATE tavik/utils/sprigs_point.cpp tavik/utils/sprigs_line.cpp
    tavik/utils/sprigs_open_points.cpp tavik/utils/sprigs_open_forms.cpp
    tavik/utils/sprigs_object.cpp)
target_link_libraries(tavik.utils.sprigs PUBLIC tavik.utils.propcalc tavik.utils.nearfault
    tavik.utils.objedit tavik.gopoint.new.new tavik.goline.new.new tavik.golabel.label
    tavik.goline.new.pick tavik.gopoint.new.ptsunion tavik.gopoint.new.ptsderive
    tavik.gopoint.edit.fenceclip tavik.gopoint.edit.gridindexer tavik.widgets.scenepane)
