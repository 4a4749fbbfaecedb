/*
 * Turns a dotted module path into an open shared library and looks up symbols in it. load_module
 * checks the name, opens the file under module_dir and hands the handle to a Module, whose copies
 * share it. Module::symbol then accepts an address only if that same library defines it.
 */
#include "tavik/core/loader.h"

#include "tavik/core/error.h"

#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

namespace tavik::host
{

void* Module::symbol(const char* name) const
{
    // dlsym searches the library and then the libraries it loads; only a definition in the
    // library itself is the module's.
    void* address = dlsym(handle_.get(), name);
    if (address == nullptr)
    {
        return nullptr;
    }
    // The loader keeps one link_map per loaded library, so equal pointers mean the address lies in
    // this module's own library.
    link_map* own = nullptr;
    if (dlinfo(handle_.get(), RTLD_DI_LINKMAP, &own) != 0 || own == nullptr)
    {
        return nullptr;
    }
    Dl_info info{};
    link_map* definer = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) == 0)
    {
        return nullptr;
    }
    return definer == own ? address : nullptr;
}

std::filesystem::path module_dir()
{
    // An empty variable counts as unset.
    if (const char* env = std::getenv("TAVIK_MODULE_DIR"); env != nullptr && *env != '\0')
    {
        return env;
    }
    return TAVIK_DEFAULT_MODULE_DIR;
}

Module load_module(std::string_view dotted_path)
{
    const std::string name(dotted_path);
    // Malformed names such as "a..b" or "../x" get the same error as a missing file, before any
    // disk check.
    const bool well_formed = !name.empty() && name.find('/') == std::string::npos &&
                             name.find("..") == std::string::npos && name.front() != '.' &&
                             name.back() != '.';
    const std::filesystem::path file = module_dir() / ("lib" + name + ".so");
    if (!well_formed || !std::filesystem::exists(file))
    {
        throw ImportError("No module named '" + name + "'");
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr)
    {
        const char* why = dlerror();
        throw ImportError("cannot load module '" + name + "': " + (why ? why : "unknown reason"));
    }
    Module module;
    module.name_ = name;
    // If allocating the control block throws, shared_ptr runs the deleter, so the handle is still
    // closed.
    module.handle_ = std::shared_ptr<void>(handle,
                                           [](void* h)
                                           {
                                               dlclose(h);
                                           });
    return module;
}

} // namespace tavik::host
