# Projects as the application keeps them: every edit of the tree reaching the file, open and
# "save as" that never harm a file, one writer at a time.
tavik_test(test_project SOURCES app/test_project.cpp
    LIBS tavik.app.project tavik.api.projectsave Qt5::Widgets
    LABELS gui)
# Every writer that replaces a user's file: the same refusals, a failed write that keeps the old
# file, a full disk named, the temporaries of killed writers removed.
tavik_test(test_replacing SOURCES app/test_replacing.cpp
    LIBS tavik.app.project tavik.api.projectsave tavik.gocube.cube_export tavik.gopoint.point
         tavik.plotting.figure Qt5::Gui
    LABELS gui)
