// Leaks of the system libraries under Qt (the session bus, the font configuration) are theirs,
// made once per process; the leak checker of sanitizer builds is told to pass them over.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
