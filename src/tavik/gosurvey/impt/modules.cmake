tavik_module(tavik.gosurvey.impt.geomparse
    SOURCES geomparse.cpp
    LOADS tavik.core tavik.utils.print_overload
    LIBS TBB::tbb)
tavik_module(tavik.gosurvey.impt.geomingest
    SOURCES geomingest.cpp
    LOADS tavik.gosurvey.survey tavik.gosurvey.impt.geomparse)
# The import forms: each reads nothing but its preview and hands its texts to the host.
tavik_module(tavik.gosurvey.impt.rosterload
    SOURCES rosterload.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.gosurvey.impt.layoutload
    SOURCES layoutload.cpp
    LOADS tavik.widgets.importpreview tavik.widgets.formkit tavik.config.base
    LIBS Qt5::Widgets)
