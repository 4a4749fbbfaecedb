# The operations hub: its cube and surface workers, managers, openers and host pieces.
tavik_test(test_sprigs_cube SOURCES hub/test_sprigs_cube.cpp
    LIBS tavik.utils.sprigs tavik.gocube.cube tavik.gogsurf.surface tavik.utils.logger Qt5::Test
    LABELS gui)
