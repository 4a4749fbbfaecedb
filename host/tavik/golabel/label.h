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
    void set_vertexes(NdArray xyz, bool save = true);
    /// Replaces the texts (a one-axis text array) and stamps the change as `save` says.
    /// Throws ValueError for another type or shape.
    void set_labels(NdArray label, bool save = true);
    /// Sets the text style; without one, a copy of TEXT_STYLE.
    void set_text_style(std::optional<utils::plotting::TextStyle> text_style = std::nullopt);

    /// Tables: geometry type, text style, vertexes and texts. A save writes geometry type,
    /// positions, texts (KeyError "label" when the object has none) and text style; a load
    /// restores positions, texts (refused unless one per vertex) and text style.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// Restores the texts from `v`, refusing anything but one text per vertex.
    void load_labels(ProjVault& v, bool save);

    void for_each_block(const std::function<void(Block&)>& visit) override;
};

} // namespace tavik::golabel::label
