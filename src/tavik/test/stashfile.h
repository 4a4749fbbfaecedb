// Developer experiment: a whole point object kept in a keyed object store file, a map from text
// keys to stored objects. The file holds data only (an SQLite file of its own versioned layout:
// names, numbers and arrays in the npy layout), so reading it never runs anything it contains.
// Loading the module runs nothing; its program reads the store of the given directory.
#pragma once

#include "tavik/gopoint/point.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavik::utils::dbapi
{
class Connection;
}

namespace tavik::test::stashfile
{

/// An open keyed store: created empty when the file does not exist. Storing under a key the
/// store holds replaces that entry. Throws DatabaseError when the file cannot be opened or is
/// not an SQLite file, ValueError when it is an SQLite file of another layout or version.
class KeyedStore
{
public:
    explicit KeyedStore(const std::filesystem::path& path);
    ~KeyedStore();
    KeyedStore(const KeyedStore&) = delete;
    KeyedStore& operator=(const KeyedStore&) = delete;

    /// Stores `point` under `key`, replacing what the key held, in one step: when the point
    /// cannot be stored, the key keeps its entry.
    void put(const std::string& key, const gopoint::point::Point& point);
    /// The point stored under `key`, as a new object. Throws KeyError with the key when the store
    /// lacks it, TypeError for an entry of another class.
    std::unique_ptr<gopoint::point::Point> get(const std::string& key) const;
    /// The keys, in the order they were first stored.
    std::vector<std::string> keys() const;
    /// Makes the writes durable and closes the file; later calls throw DatabaseError.
    void close();

private:
    std::shared_ptr<utils::dbapi::Connection> connection_;
};

/// The attributes of `point`, one "name: value" line each.
std::string attribute_map(const gopoint::point::Point& point);
/// The short text form of `point`: "<Point 'name', n vertexes>".
std::string text_form(const gopoint::point::Point& point);
/// The key of a store file: its file name without the last extension (a leading dot begins no
/// extension; a name without one is its own key).
std::string key_of(const std::string& fufn);

/// Builds the test point `objname` (properties X, Y, Z over the rows 1..12), prints its
/// attributes, then stores it under `objname` in `fn`.
void write(const std::string& fn, const std::string& objname);
/// Prints the text form and the attributes of the entry `objname` of `fn`.
void read(const std::string& fn, const std::string& objname);
/// Prints the type and the text form of the entry of `fufn` whose key is the file's name
/// without its extension.
void read2(const std::string& fufn);

/// The store files the program reads, each joined to the program's directory.
const std::vector<std::string>& fns();
/// The environment setting that names the program's directory when no argument does.
inline constexpr const char* k_dir_setting = "TAVIK_STASHFILE_DIR";

} // namespace tavik::test::stashfile
