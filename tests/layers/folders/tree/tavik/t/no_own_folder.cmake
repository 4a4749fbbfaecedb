# Two source files beside the folder of the parent path, as before modules had folders.
tavik_module(tavik.t.flat SOURCES flat.cpp flat_part.cpp)
