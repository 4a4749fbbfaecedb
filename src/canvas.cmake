# The viewer canvas base.
tavik_module(tavik.widgets.scenepane
    SOURCES tavik/widgets/scenepane.cpp
    LOADS tavik.dialogs.snapshot tavik.plotting.figure tavik.plotting.viewer tavik.dialogs.aspect_ratio
          tavik.utils.functions tavik.utils.copy_to_clipboard tavik.utils.convert_grid
          tavik.gosurvey.survey tavik.gui.dialogs tavik.gui.mainwindow tavik.gui.objtree
          tavik.config.base tavik.utils.logger tavik.core
    LIBS Qt5::Widgets)
