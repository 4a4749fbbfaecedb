// The program entry of a module that can run as a program by itself, declared once for every
// such module: `tavik-run <dotted.path> [args...]` loads the module and calls the entry defined
// in that module's own library.
#pragma once

/// Runs the module as a program. `argv[0]` is the module's dotted path, the rest are the
/// arguments given after it. Returns the program's exit status. Defined only by modules that
/// run by themselves, each in a source of its own that includes this header.
extern "C" __attribute__((visibility("default"))) int tavik_module_main(int argc, char** argv);
