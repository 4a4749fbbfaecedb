tavik_app_module(tavik.app.project
    SOURCES project.cpp
    LOADS tavik.gui.objtree tavik.api.dataobject tavik.api.projectsave tavik.gopoint.point
          tavik.goline.line tavik.gotsurf.surface tavik.gogsurf.surface tavik.gocube.cube
          tavik.golabel.label tavik.gosurvey.survey tavik.utils.projvault tavik.utils.logger
          tavik.utils.envars)
tavik_app_module(tavik.app.sample
    SOURCES sample.cpp
    LOADS tavik.app.project tavik.gocube.cube_old)
