tavik_module(tavik.widgets.list2table
    SOURCES list2table.cpp
    LOADS tavik.core
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.property_table
    SOURCES property_table.cpp
    LOADS tavik.core tavik.config.base
    LIBS Qt5::Widgets tsl::ordered_map)
tavik_module(tavik.widgets.logbox
    SOURCES logbox.cpp
    LOADS tavik.utils.logger tavik.config.base
    LIBS Qt5::Widgets)
tavik_module(tavik.widgets.findreplace
    SOURCES findreplace.cpp
    LOADS tavik.config.base
    LIBS Qt5::Widgets)
