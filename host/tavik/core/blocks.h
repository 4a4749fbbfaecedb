// The in-memory form of a data object's stored arrays: each large array travels with two
// change stamps, so that a project save writes only what changed since it was last saved.
// The same types serve the data objects and the project store.
#pragma once

#include "tavik/core/error.h"
#include "tavik/core/ndarray.h"
#include "tavik/core/stamps.h"
#include "tavik/utils/envars.h"

#include <tsl/ordered_map.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik
{

/// True when a project save has to write an array whose last-modified stamp is `LMT` and
/// last-saved stamp `LST`: LMT not earlier than LST (equal stamps count as changed).
inline bool stamps_changed(Stamp LMT, Stamp LST) noexcept
{
    return !(LMT < LST);
}

/// Records a change now: LMT = now and, when `save` is true, LST = now − LMT_LST_DELTA (the
/// next project save writes the array); when false, LST = now + LMT_LST_DELTA (the array
/// counts as saved, as after a load from the project).
inline void touch_stamps(Stamp& LMT, Stamp& LST, bool save = true)
{
    LMT = now();
    LST = save ? LMT - utils::envars::LMT_LST_DELTA : LMT + utils::envars::LMT_LST_DELTA;
}

/// One stored array of a data object with its change stamps (`xyz` with `xyzLMT`/`xyzLST`,
/// `ijk` with `ijkLMT`/`ijkLST`, ...). Default stamps are equal, so a new block counts as
/// changed. A project save sets `LST` to the time its writing ended.
struct Block
{
    NdArray array;
    Stamp LMT{};
    Stamp LST{};

    /// True when a project save has to write the array (see stamps_changed).
    bool changed() const noexcept
    {
        return stamps_changed(LMT, LST);
    }
    /// Stamps a change of the array now (see touch_stamps).
    void touch(bool save = true)
    {
        touch_stamps(LMT, LST, save);
    }
    /// Replaces the array and stamps the change (see touch_stamps).
    void set(NdArray value, bool save = true)
    {
        array = std::move(value);
        touch(save);
    }
};

/// The block under `key` of a record whose blocks may be absent (`label`, `connect`, ...).
/// Throws KeyError naming the key when it is absent.
inline Block& block_at(std::optional<Block>& block, std::string_view key)
{
    if (!block)
    {
        throw KeyError(std::string(key));
    }
    return *block;
}

/// A data object's vertexes: the coordinates `xyz` (N×3) and, by kind, the labels `label`,
/// the connection flags `connect` (nonzero joins a vertex to the next) and the segments
/// `segment` ((M,2) index pairs derived from `connect`; stamped, never stored).
struct Vertexes
{
    Block xyz;
    std::optional<Block> label;
    std::optional<Block> connect;
    std::optional<Block> segment;

    /// Calls `visit` with every block present: `xyz`, then `label`, `connect`, `segment`.
    template <class Visit>
    void for_each(Visit&& visit)
    {
        visit(xyz);
        for (std::optional<Block>* block : {&label, &connect, &segment})
        {
            if (block->has_value())
            {
                visit(**block);
            }
        }
    }

    /// Marks every block present as changed, so that the next project save writes them all.
    void touch_all()
    {
        for_each(
            [](Block& block)
            {
                block.touch();
            });
    }
};

/// The triangles of a triangulated surface: `ijk`, (M,3) vertex indexes.
struct Triangles
{
    Block ijk;
};

/// The depth grid of a gridded surface: `array`, inline count × crossline count, absolute
/// depths.
struct Gridz
{
    Block array;
};

/// One tick of a colour gradient: a property value and its colour (r, g, b, a) in 0 to 255.
struct ColorTick
{
    double value = 0;
    std::array<double, 4> color{};
    bool operator==(const ColorTick&) const = default;
};

/// A property's colour gradient: its mode (absent where a file stores none) and its ticks.
struct ColorGradient
{
    std::optional<std::string> mode;
    std::vector<ColorTick> ticks;
    bool operator==(const ColorGradient&) const = default;
};

/// The entry of one property in a data object's `prop` map. Its array sits under the object's
/// `prop_array_key`: "array1d" for per-vertex properties, "array2d" for gridded surfaces,
/// "array3d" for cubes.
struct PropEntry
{
    std::optional<NdArray> array1d;
    std::optional<NdArray> array2d;
    std::optional<NdArray> array3d;
    Stamp arrayLMT{};
    Stamp arrayLST{};
    /// (minimum, maximum) of the colour scale.
    std::array<double, 2> colorClip{};
    ColorGradient colorGradient;

    /// The array under `key` ("array1d", "array2d" or "array3d"). Throws KeyError naming the
    /// key when the entry has no array there.
    const NdArray& array(std::string_view key) const
    {
        const std::optional<NdArray>* slot = key == "array1d"   ? &array1d
                                             : key == "array2d" ? &array2d
                                             : key == "array3d" ? &array3d
                                                                : nullptr;
        if (slot == nullptr || !slot->has_value())
        {
            throw KeyError(std::string(key));
        }
        return **slot;
    }
    /// Puts `value` under `key` ("array1d", "array2d" or "array3d") and stamps the change (see
    /// touch_stamps). Throws KeyError for another key.
    void set_array(std::string_view key, NdArray value, bool save = true)
    {
        if (key == "array1d")
        {
            array1d = std::move(value);
        }
        else if (key == "array2d")
        {
            array2d = std::move(value);
        }
        else if (key == "array3d")
        {
            array3d = std::move(value);
        }
        else
        {
            throw KeyError(std::string(key));
        }
        touch_stamps(arrayLMT, arrayLST, save);
    }
};

/// A data object's properties by name, in insertion order.
using PropMap = tsl::ordered_map<std::string, PropEntry>;

/// The property names in name order, whatever order the map grew in.
inline std::vector<std::string> sorted_prop_names(const PropMap& prop)
{
    std::vector<std::string> names;
    names.reserve(prop.size());
    for (const auto& [name, entry] : prop)
    {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// The sections a cube shows, by section type: inline, crossline and depth numbers.
struct SectionNumber
{
    double iline = 0;
    double xline = 0;
    double depth = 0;
    bool operator==(const SectionNumber&) const = default;
};

} // namespace tavik
