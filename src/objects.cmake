# The line and survey data objects.
tavik_module(tavik.goline.line
    SOURCES tavik/goline/line.cpp tavik/goline/line_visual.cpp
    LOADS tavik.gopoint.point tavik.utils.projvault tavik.utils.logger
          tavik.utils.plotting)
tavik_module(tavik.gosurvey.survey
    SOURCES tavik/gosurvey/survey.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.convert_grid tavik.utils.projvault
          tavik.utils.dframe tavik.utils.envars tavik.goline.new.new tavik.golabel.new.new)
