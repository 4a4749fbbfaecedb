// The host's label object: texts placed at map points, with a text style, saved to and loaded
// from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/blocks.h"
#include "tavik/utils/plotting.h"

#include <optional>
#include <string>

namespace tavik::golabel::label
{

using api::dataobject::ProjVault;

/// Texts at points, of geometry type "Label": `vertexes` holds the positions `xyz` and the
/// texts `label`, one per vertex.
class Label : public api::dataobject::DataObject
{
public:
    /// No points, no texts, the default text style.
    explicit Label(std::string name = {});

    std::string geometry_type() const override
    {
        return "Label";
    }

    Vertexes vertexes;
    utils::plotting::TextStyle text_style;

    std::int64_t n_vertexes() const noexcept
    {
        return vertexes.xyz.array.rows();
    }
    /// Replaces the positions ((N, 3), numeric) and stamps the change as `save` says.
    /// Moves every label by (x, y, z); stamps the change.
    void translate_xyz(double x = 0, double y = 0, double z = 0);
    void set_vertexes(NdArray xyz, bool save = true);
    /// Replaces the texts (a one-axis text array) and stamps the change as `save` says.
    /// Throws ValueError for another type or shape.
    void set_labels(NdArray label, bool save = true);
    /// Sets the text style; without one, a copy of TEXT_STYLE.
    void set_text_style(std::optional<utils::plotting::TextStyle> text_style = std::nullopt);

    /// Geometry type, text style, vertexes and texts.
    void create_sqlite_tables() override;
    /// Writes geometry type, positions, texts and text style between "Start save object: {}"
    /// and "Done save object: {}". Throws KeyError "label" when the object has no texts.
    void save_to_sqlite(std::shared_ptr<ProjVault> projvault = nullptr, bool to_project = true,
                        bool to_object = false) override;
    /// Restores positions, texts and text style between "Start load {}" and
    /// "Complete load {}".
    void load_from_sqlite(std::shared_ptr<ProjVault> projvault = nullptr,
                          bool save = true) override;

    void mark_changed() override;
};

} // namespace tavik::golabel::label
