tavik_app_module(tavik.app.window
    SOURCES window.cpp project.cpp view.cpp hubmenus.cpp
    LOADS tavik.app.project tavik.importers.loaders tavik.gui.mainwindow tavik.gui.dialogs
          tavik.gui.slotguard tavik.config.base tavik.utils.logger tavik.gopoint.impt.ptsinput
          tavik.gotsurf.impt.trisinput tavik.gocube.impt.voxet tavik.goline.impt.polyinput
          tavik.gopoint.impt.arraytext tavik.gopoint.impt.commasep tavik.widgets.projects.projsetup
          tavik.dialogs.storeas tavik.widgets.formkit tavik.plugins.taskjournal
          tavik.gocube.slabreel tavik.gocube.factsheet tavik.widgets.list2table
          tavik.gosurvey.new.twoframe tavik.gosurvey.impt.rosterload tavik.gosurvey.impt.layoutload
          tavik.gosurvey.impt.geomingest tavik.utils.sprigs tavik.plotting.scene_viewer
          tavik.plotting.surface_visual tavik.plotting.objvisuals tavik.widgets.scenepane)
