tavik_module(tavik.api.plugins
    SOURCES plugins.cpp
    LOADS tavik.core tavik.gui.mainwindow tavik.utils.icon_manager
    LIBS Qt5::Widgets)
tavik_module(tavik.api.dataobject
    SOURCES dataobject.cpp
    LOADS tavik.core tavik.utils.projvault tavik.utils.logger
    LIBS tsl::ordered_map TBB::tbb)
# The host's whole-project save: every object and the survey in one transaction.
tavik_module(tavik.api.projectsave
    SOURCES projectsave.cpp
    LOADS tavik.api.dataobject tavik.gosurvey.survey tavik.utils.projvault tavik.utils.logger
    LIBS tsl::ordered_map)
