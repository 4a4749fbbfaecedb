// Loading modules by their dotted path, as the host application does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tavik::host
{

/// A loaded module. The library stays loaded while any copy of the handle lives.
class Module
{
public:
    /// The dotted path it was loaded by.
    const std::string& name() const noexcept
    {
        return name_;
    }
    /// Address of an exported C symbol defined in the module's own library, or nullptr when the
    /// module does not define it. A symbol of a module it loads does not count: looking up
    /// "tavik_module_main" in a module that only loads a program finds nothing.
    void* symbol(const char* name) const;

private:
    friend Module load_module(std::string_view dotted_path);
    std::string name_;
    std::shared_ptr<void> handle_;
};

/// The folder modules are loaded from: the environment variable TAVIK_MODULE_DIR when set,
/// else the build's module folder.
std::filesystem::path module_dir();

/// Loads `libtavik.x.y.so` for the dotted path "tavik.x.y", and with it the modules it loads.
/// Loading runs no work of the module. Throws ImportError "No module named '<path>'" when the
/// file is missing, with the loader's reason when the file is there but cannot be loaded.
Module load_module(std::string_view dotted_path);

} // namespace tavik::host
