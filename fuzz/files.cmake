tavik_fuzz(fuzz_read_parm SOURCES fuzz_read_parm.cpp LIBS tavik.utils.volbin)
tavik_fuzz(fuzz_read_sgmt SOURCES fuzz_read_sgmt.cpp LIBS tavik.gosurvey.impt.geomparse)
tavik_fuzz(fuzz_read_veskdb SOURCES fuzz_read_veskdb.cpp LIBS tavik.gosurvey.impt.geomparse)
tavik_fuzz(fuzz_polyparse SOURCES fuzz_polyparse.cpp LIBS tavik.goline.impt.polyparse)
