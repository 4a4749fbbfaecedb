tavik_module(tavik.gosurvey.survey
    SOURCES survey.cpp
    LOADS tavik.core tavik.utils.logger tavik.utils.convert_grid tavik.utils.projvault
          tavik.utils.dframe tavik.utils.envars tavik.goline.new.new tavik.golabel.new.new)
