# Projects as the application keeps them: every edit of the tree reaching the file, open and
# "save as" that never harm a file, one writer at a time.
tavik_test(test_project SOURCES app/test_project.cpp
    LIBS tavik.app.project tavik.api.projectsave Qt5::Widgets
    LABELS gui)
