// The host's seismic cube: properties on an inline/crossline/depth grid with the grid's index,
// corners and shown section numbers, saved to and loaded from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/blocks.h"
#include "tavik/core/records.h"

#include <string>

namespace tavik::gocube::cube
{

using api::dataobject::ProjVault;

/// A cube of geometry type "Cube". Its properties are (inline, crossline, depth) arrays under
/// "array3d".
class Cube : public api::dataobject::DataObject
{
public:
    explicit Cube(std::string name = {});

    std::string geometry_type() const override
    {
        return "Cube";
    }

    /// First, last, increment and count of the inline, crossline and depth numbers.
    DictVidx dict_vidx;
    /// The origin and the far ends of the three axes.
    DictVxyz dict_vxyz;
    /// The inline, crossline and depth numbers of the sections shown.
    SectionNumber section_number;

    /// Geometry type, current property, index, corners, section numbers and the three
    /// property tables.
    void create_sqlite_tables() override;
    /// Writes geometry type, current property, index, corners, section numbers and properties
    /// between "Start save object: {}" and "Done save object: {}".
    void save_to_sqlite(std::shared_ptr<ProjVault> projvault = nullptr, bool to_project = true,
                        bool to_object = false) override;
    /// Restores index, corners, section numbers, properties and current property between
    /// "Start load {}" and "Complete load {}".
    void load_from_sqlite(std::shared_ptr<ProjVault> projvault = nullptr,
                          bool save = true) override;
};

} // namespace tavik::gocube::cube
