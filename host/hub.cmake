# The host pieces of the operations hub: the worker thread.
tavik_module(tavik.utils.worker_thread
    SOURCES tavik/utils/worker_thread.cpp
    LOADS tavik.core tavik.gui.slotguard
    LIBS Threads::Threads)
