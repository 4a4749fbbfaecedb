/*
 * Builds the VTK visuals that show points, labels and cubes in a plot cell. Each visual keeps a
 * reference to its data object and draws from it in handy_update, which the constructor runs once
 * and later changes run again, ending with mark_drawn. A cube is the costly case: its three axis
 * sections become textured quads coloured through a lookup table and are recut only when their
 * inputs change, while sections along arbitrary lines are rebuilt as meshes on each redraw.
 * ensure_vs3d picks the kind of visual and stores it on the object, so later calls return the same
 * one.
 */
#include "tavik/plotting/objvisuals.h"

#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/golabel/label.h"
#include "tavik/gopoint/point.h"
#include "tavik/plotting/scene_visual.h"
#include "tavik/utils/logger.h"

#include <vtkActor.h>
#include <vtkAssembly.h>
#include <vtkCellArray.h>
#include <vtkColorTransferFunction.h>
#include <vtkCoordinate.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPropCollection.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPropAssembly.h>
#include <vtkProperty.h>
#include <vtkSmartPointer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkTexture.h>
#include <vtkUnsignedCharArray.h>
#include <vtkVertexGlyphFilter.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>
#include <set>
#include <string>

namespace tavik::plotting::objvisuals
{

namespace
{

using api::dataobject::DataObject;
using api::dataobject::Visual;
using api::dataobject::VisualUpdate;

// The current property's entry of `dob` when it holds an array under `key`; none otherwise.
const PropEntry* current_entry(const DataObject& dob, std::string_view key)
{
    // The key test below recognises array1d and array3d; any other key is looked up as array2d.
    // The pointer returned leads into the object's own property table, so it must not be kept once
    // that entry may be replaced or removed.
    if (!dob.current_property)
    {
        return nullptr;
    }
    const auto it = dob.prop.find(*dob.current_property);
    if (it == dob.prop.end())
    {
        return nullptr;
    }
    const PropEntry& e = it->second;
    const std::optional<NdArray>* slot = key == "array1d"   ? &e.array1d
                                         : key == "array3d" ? &e.array3d
                                                            : &e.array2d;
    return slot->has_value() ? &e : nullptr;
}

// Reads three consecutive numbers per row, so the array must be N rows of x, y, z: row 2 takes
// values 6, 7 and 8. The points stay in double precision because map coordinates can be too large
// for a float to keep their fine digits.
vtkSmartPointer<vtkPoints> points_of(const NdArray& xyz)
{
    const NdArray d = xyz.astype(DType::float64);
    const auto v = d.values<const double>();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(d.rows());
    for (std::int64_t i = 0; i < d.rows(); ++i)
    {
        const auto r = static_cast<std::size_t>(3 * i);
        points->SetPoint(i, v[r], v[r + 1], v[r + 2]);
    }
    return points;
}

// Draws every vertex as a sphere-shaped dot of a fixed pixel size. Only a reference to the point
// object is kept, so that object must outlive each redraw.
class PointVisual : public figure::SceneVisual
{
public:
    explicit PointVisual(gopoint::point::Point& point)
        : point_(point)
    {
        host_dob = &point;
        name = point.name;
        actor_->SetMapper(mapper_);
        actor_->GetProperty()->RenderPointsAsSpheresOn();
        handy_update();
    }
    // Rebuilds the whole geometry from the point object. The values passed in count for this one
    // drawing: they are not stored, so a later call without them goes back to the object's own
    // marker style.
    void handy_update(const VisualUpdate& values = {}) override
    {
        vtkNew<vtkPolyData> poly;
        poly->SetPoints(points_of(point_.vertexes.xyz.array));
        // Points alone draw nothing in VTK; the filter adds one vertex cell for each of them.
        vtkNew<vtkVertexGlyphFilter> glyphs;
        glyphs->SetInputData(poly);
        glyphs->Update();
        vtkSmartPointer<vtkPolyData> drawn = glyphs->GetOutput();
        const PropEntry* entry = current_entry(point_, "array1d");
        // The property colours the points only when it has exactly one row per vertex. Otherwise
        // scalar colouring is switched off and the plain face colour set below shows.
        if (entry && entry->array1d->rows() == point_.n_vertexes())
        {
            drawn->GetPointData()->SetScalars(scalars(*entry->array1d));
            figure::apply_gradient(*mapper_, *entry);
        }
        else
        {
            mapper_->ScalarVisibilityOff();
        }
        mapper_->SetInputData(drawn);
        const gopoint::point::AtomMarker marker = point_.prepare_atom_style();
        const std::vector<double> c = values.face_color.value_or(marker.face_color);
        // A colour needs red, green and blue; a shorter list leaves the actor's colour as it was,
        // and a fourth number is not used.
        if (c.size() >= 3)
        {
            actor_->GetProperty()->SetColor(c[0], c[1], c[2]);
        }
        // The lower limit of 1 applies to the object's own marker size, while a size passed in is
        // used as given.
        actor_->GetProperty()->SetPointSize(
            static_cast<float>(values.marker_size.value_or(std::max(1.0, marker.size))));
        vertexes = point_.vertexes;
        prop = point_.prop;
        mark_drawn();
    }
    vtkProp* node() const override
    {
        return actor_.Get();
    }

private:
    // Takes one number per row: a 1-D array gives all its values, a 2-D one its first column. With
    // shape (4, 3) the width is 3 and the values read are 0, 3, 6 and 9.
    static vtkSmartPointer<vtkDoubleArray> scalars(const NdArray& a)
    {
        const NdArray d = a.astype(DType::float64);
        auto out = vtkSmartPointer<vtkDoubleArray>::New();
        out->SetNumberOfValues(d.rows());
        const auto v = d.values<const double>();
        const std::int64_t width = d.ndim() > 1 ? d.shape()[1] : 1;
        for (std::int64_t i = 0; i < d.rows(); ++i)
        {
            out->SetValue(i, v[static_cast<std::size_t>(i * width)]);
        }
        return out;
    }

    gopoint::point::Point& point_;
    vtkNew<vtkPolyDataMapper> mapper_;
    vtkNew<vtkActor> actor_;
};

// Draws one text per labelled vertex. The texts are separate 2-D actors gathered in one assembly,
// so that the scene has a single node to add or remove.
class LabelVisual : public figure::SceneVisual
{
public:
    explicit LabelVisual(golabel::label::Label& label)
        : label_(label)
    {
        host_dob = &label;
        name = label.name;
        handy_update();
    }
    // Throws away all the texts and makes them anew. It is also the way a changed display matrix
    // takes effect, since each text's position is worked out here.
    void handy_update(const VisualUpdate& values = {}) override
    {
        assembly_->GetParts()->RemoveAllItems();
        const NdArray d = label_.vertexes.xyz.array.astype(DType::float64);
        const auto v = d.values<const double>();
        const std::optional<Block>& texts = label_.vertexes.label;
        // Without a colour passed in, the label's own text colour is used, as fractions from 0 to
        // 1.
        const std::vector<double> c = values.color.value_or(
            std::vector<double>{label_.text_style.qcolor.redF(), label_.text_style.qcolor.greenF(),
                                label_.text_style.qcolor.blueF()});
        // The shorter of the two lists ends the loop: five vertexes with three texts draw three.
        // Without a text block nothing is drawn.
        for (std::int64_t i = 0; texts && i < d.rows() && i < texts->array.size(); ++i)
        {
            // Texts are drawn over the scene at their vertexes' places: billboard texts held in
            // an assembly are not drawn at all once opaque geometry shares the view.
            vtkNew<vtkTextActor> text;
            text->SetInput(texts->array.text_at(i).c_str());
            // The display transform is applied to the vertex by hand, because the position below
            // is given in world coordinates.
            const auto r = static_cast<std::size_t>(3 * i);
            const std::array<double, 3> at =
                figure::apply_matrix(display_matrix(), {v[r], v[r + 1], v[r + 2]});
            text->GetPositionCoordinate()->SetCoordinateSystemToWorld();
            text->GetPositionCoordinate()->SetValue(at[0], at[1], at[2]);
            // The size is limited to 4 to 200 and then cut to a whole number, so 12.7 becomes 12
            // and 1 becomes 4.
            text->GetTextProperty()->SetFontSize(
                static_cast<int>(std::clamp(label_.text_style.font_size, 4.0, 200.0)));
            text->GetTextProperty()->SetColor(c[0], c[1], c[2]);
            assembly_->AddPart(text);
        }
        // Emptied of every text, the assembly still counts as changed for the viewer.
        assembly_->Modified();
        // Kept so that a redraw for a new display matrix has the same style. When that redraw
        // calls, the argument is this very member and the assignment changes nothing.
        style_ = values;
        mark_drawn();
    }
    // Texts are placed in world coordinates, not by a node's placement: moved one by one.
    void set_display_matrix(const std::optional<figure::DisplayMatrix>& matrix) override
    {
        // Compared before the base class takes the new matrix, as afterwards the two would be
        // equal and the texts would stay at their old places.
        const bool changed = matrix != display_matrix();
        SceneVisual::set_display_matrix(matrix);
        if (changed)
        {
            handy_update(style_);
        }
    }
    vtkProp* node() const override
    {
        return assembly_.Get();
    }

private:
    golabel::label::Label& label_;
    vtkNew<vtkPropAssembly> assembly_;
    VisualUpdate style_;
};

// The colours of a gradient's function for many values at a table lookup each, exactly as the
// function itself gives them: a section of a large cube has a million values, and the function
// searches its ticks for every one. The function is linear in each channel between two ticks,
// so every value of a bin that holds no tick and whose two ends get the same colour gets that
// colour too; values in any other bin, beyond the ends, or not a number go through the function.
class GradientColours
{
public:
    // Prepares the table once for a function. When the function is not linear between its ticks,
    // the edges stay empty, and map then sends every value through the function itself.
    explicit GradientColours(vtkSmartPointer<vtkColorTransferFunction> function)
        : function_(std::move(function))
    {
        function_->GetRange(lo_, hi_);
        // The shortcut holds only for plain RGB blending over a finite range of positive width,
        // with each tick at midpoint 0.5 and sharpness 0. Any other setting can bend the colour
        // between two ticks.
        bool linear =
            function_->GetColorSpace() == VTK_CTF_RGB && hi_ > lo_ && std::isfinite(hi_ - lo_);
        const int ticks = function_->GetSize();
        std::vector<double> at(static_cast<std::size_t>(ticks));
        for (int t = 0; t < ticks; ++t)
        {
            double node[6];
            function_->GetNodeValue(t, node);
            at[static_cast<std::size_t>(t)] = node[0];
            linear = linear && node[4] == 0.5 && node[5] == 0.0;
        }
        if (!linear)
        {
            return;
        }
        // Bins per unit of value. A range from -32768 to 32768 gives a scale of 1, so the value
        // 0.25 falls in bin 32768, which runs from 0 to 1.
        scale_ = static_cast<double>(k_bins) / (hi_ - lo_);
        edges_.resize(k_bins + 1);
        for (std::size_t b = 0; b < k_bins; ++b)
        {
            edges_[b] = lo_ + static_cast<double>(b) / scale_;
        }
        // Set directly, so that rounding cannot put the last edge beside the true end of the
        // range.
        edges_[k_bins] = hi_;
        // One colour per edge, one more than there are bins, because neighbouring bins share an
        // edge. Each parallel task fills its own stretch of the array.
        std::vector<unsigned char> ends(3 * (k_bins + 1));
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, k_bins + 1, 4096),
                          [&](const tbb::blocked_range<std::size_t>& r)
                          {
                              function_->MapScalarsThroughTable2(
                                  edges_.data() + r.begin(), ends.data() + 3 * r.begin(),
                                  VTK_DOUBLE, static_cast<int>(r.size()), 1, VTK_RGB);
                          });
        colour_.resize(3 * k_bins);
        same_.assign(k_bins, 1);
        for (std::size_t b = 0; b < k_bins; ++b)
        {
            // A bin is represented by the colour at its lower edge; it may be used only when the
            // upper edge has the same three bytes.
            std::memcpy(&colour_[3 * b], &ends[3 * b], 3);
            same_[b] = std::memcmp(&ends[3 * b], &ends[3 * b + 3], 3) == 0 ? 1 : 0;
        }
        // A tick inside a bin bends the function there: its bin and the two beside it (the bin
        // is found in rounded arithmetic) go through the function.
        for (const double x : at)
        {
            const double b = std::floor((x - lo_) * scale_);
            // The count runs in doubles because the first bin may be -1. A tick at the low end
            // marks bins 0 and 1; one at the high end gives 65536 and marks only bin 65535.
            for (double n = b - 1; n <= b + 1; ++n)
            {
                if (n >= 0 && n < static_cast<double>(k_bins))
                {
                    same_[static_cast<std::size_t>(n)] = 0;
                }
            }
        }
    }

    /// Writes the red, green and blue of each of `n` values into `rgb`.
    void map(const float* values, unsigned char* rgb, std::int64_t n) const
    {
        for (std::int64_t i = 0; i < n; ++i)
        {
            const double x = values[i];
            const double b = (x - lo_) * scale_;
            // The range is tested before the cast to an integer, which is undefined for a value
            // that does not fit. NaN fails both comparisons and goes to the function, as does the
            // high end itself, whose bin number would be 65536.
            if (!edges_.empty() && b >= 0 && b < static_cast<double>(k_bins))
            {
                const auto k = static_cast<std::size_t>(b);
                // Rounding in the multiplication can name the neighbouring bin, so the value is
                // checked against the bin's real edges before its colour is taken.
                if (same_[k] != 0 && edges_[k] <= x && x <= edges_[k + 1])
                {
                    std::memcpy(rgb + 3 * i, &colour_[3 * k], 3);
                    continue;
                }
            }
            // The VTK call takes a pointer to non-const data but only reads the values, hence the
            // cast.
            function_->MapScalarsThroughTable2(const_cast<float*>(values + i), rgb + 3 * i,
                                               VTK_FLOAT, 1, 1, VTK_RGB);
        }
    }

private:
    static constexpr std::size_t k_bins = 65536;
    vtkSmartPointer<vtkColorTransferFunction> function_;
    double lo_ = 0;
    double hi_ = 0;
    double scale_ = 0;
    std::vector<double> edges_;
    std::vector<unsigned char> colour_;
    std::vector<unsigned char> same_;
};

// Three planes through a cube at its shown section numbers, coloured by sample value.
class CubeVisual : public figure::SceneVisual
{
public:
    // Sets up an actor and a texture for each axis before the first handy_update, which fills
    // them. That call throws ValueError for a cube it cannot draw, and then no visual is made.
    explicit CubeVisual(gocube::cube::Cube& cube)
        : cube_(cube)
    {
        host_dob = &cube;
        name = cube.name;
        for (std::size_t k = 0; k < 3; ++k)
        {
            auto& a = actors_[k];
            a = vtkSmartPointer<vtkActor>::New();
            vtkNew<vtkPolyDataMapper> mapper;
            // The colours come from the texture, so the mapper must not colour by scalars.
            mapper->ScalarVisibilityOff();
            a->SetMapper(mapper);
            textures_[k] = vtkSmartPointer<vtkTexture>::New();
            textures_[k]->InterpolateOn();
            textures_[k]->RepeatOff();
            textures_[k]->EdgeClampOn();
            a->SetTexture(textures_[k]);
            assembly_->AddPart(a);
        }
        handy_update();
    }
    // Style values passed in are ignored: colours come from the current property's clip and
    // gradient. Both checks that throw come before any change to the scene, so a cube refused by
    // them keeps its last picture.
    void handy_update(const VisualUpdate& /*values*/ = {}) override
    {
        const PropEntry* entry = current_entry(cube_, "array3d");
        if (entry == nullptr)
        {
            throw ValueError("cannot draw cube " + cube_.name + ": it has no current property");
        }
        const NdArray& a = *entry->array3d;
        const DictVidx& x = cube_.dict_vidx;
        const Shape& s = a.shape();
        // The number of dimensions is tested first, because the three sizes can be read only once
        // it is known to be 3.
        if (a.ndim() != 3 || s[0] < 1 || s[1] < 1 || s[2] < 1)
        {
            throw ValueError("cannot draw cube " + cube_.name + ": its values are not 3-D");
        }
        // Without corners the sections have no place in the scene: they would shrink to lines
        // at the origin. The cube is left out, and the user told once.
        const bool placed = cube_.dict_vxyz != DictVxyz{};
        if (!placed && !unplaced_told_)
        {
            utils::logger::logger.warning("Cube '{}' is not drawn: it has no corners to place it",
                                          cube_.name);
        }
        // Cleared as soon as the cube has corners, so losing them again later brings a new
        // warning.
        unplaced_told_ = !placed;
        assembly_->SetVisibility(placed);
        const std::array<std::int64_t, 3> at = {
            index_of(cube_.section_number.iline, x.IL_FRST, x.IL_NCRT, s[0]),
            index_of(cube_.section_number.xline, x.XL_FRST, x.XL_NCRT, s[1]),
            index_of(cube_.section_number.depth, x.DP_FRST, x.DP_NCRT, s[2])};
        for (int axis = 0; axis < 3; ++axis)
        {
            // A section whose values, place and colours are as last drawn stays as it is: moving
            // one section (a step of the section player) cuts and colours that one alone.
            Shown now{a.data(),
                      s,
                      a.dtype(),
                      entry->arrayLMT,
                      entry->colorClip,
                      entry->colorGradient,
                      x,
                      cube_.dict_vxyz,
                      at[static_cast<std::size_t>(axis)]};
            Shown& before = shown_[static_cast<std::size_t>(axis)];
            if (before == now)
            {
                continue;
            }
            // Filling the table takes 65537 colour evaluations, so the three sections share it and
            // it is made again only for another clip or gradient. Moving a section leaves it
            // alone.
            if (!colours_ || colours_->first != std::pair{entry->colorClip, entry->colorGradient})
            {
                colours_.emplace(std::pair{entry->colorClip, entry->colorGradient},
                                 GradientColours(figure::gradient_function(*entry)));
            }
            const auto k = static_cast<std::size_t>(axis);
            auto [quad, image] = section(a, axis, at[k], colours_->second);
            vtkPolyDataMapper::SafeDownCast(actors_[k]->GetMapper())->SetInputData(quad);
            textures_[k]->SetInputData(image);
            // Recorded only after the quad and the image are in place. If cutting the section
            // throws, the old record stays and the next redraw tries this section again.
            before = std::move(now);
        }
        // Line sections have no record of what they were drawn from, so they are rebuilt on each
        // call, even when none of the three axis sections changed.
        draw_aline_sections(a, *entry);
        mark_drawn();
    }
    vtkProp* node() const override
    {
        return assembly_.Get();
    }
    /// Shows or hides the arbitrary-line section `name`.
    void set_aline_shown(const std::string& section, bool shown)
    {
        const bool was = !hidden_.contains(section);
        if (shown)
        {
            hidden_.erase(section);
        }
        else
        {
            hidden_.insert(section);
        }
        if (was != shown)
        {
            handy_update();
        }
    }

protected:
    // Turns the cube's section numbers, corners and lines into 64-bit words. Numbers go in by
    // their exact bits, so the smallest change gives another word. A line is represented by the
    // hash of its name and the address of its grid.
    void drawn_parts(std::vector<std::uint64_t>& parts) const override
    {
        const SectionNumber& at = cube_.section_number;
        const DictVxyz& c = cube_.dict_vxyz;
        for (const double n : {at.iline, at.xline, at.depth, c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ORZ,
                               c.AXIS_ILX, c.AXIS_ILY, c.AXIS_ILZ, c.AXIS_XLX, c.AXIS_XLY,
                               c.AXIS_XLZ, c.AXIS_DPX, c.AXIS_DPY, c.AXIS_DPZ})
        {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &n, sizeof bits);
            parts.push_back(bits);
        }
        for (const CubeSection& section : cube_.aline_sections)
        {
            parts.push_back(std::hash<std::string>{}(section.name));
            parts.push_back(static_cast<std::uint64_t>(
                reinterpret_cast<std::uintptr_t>(section.line_grid.data())));
        }
    }

private:
    void draw_aline_sections(const NdArray& a, const PropEntry& entry)
    {
        // The actors of the last drawing leave the assembly before new ones join, or old sections
        // would remain beside the new. Each new actor is put in the assembly and in the list
        // together, so this loop can find it next time, even if a later section throws.
        for (const auto& actor : aline_actors_)
        {
            assembly_->RemovePart(actor);
        }
        aline_actors_.clear();
        for (const CubeSection& section : cube_.aline_sections)
        {
            if (hidden_.contains(section.name))
            {
                continue;
            }
            auto actor = vtkSmartPointer<vtkActor>::New();
            vtkNew<vtkPolyDataMapper> mapper;
            mapper->SetInputData(aline_section(a, section.line_grid));
            figure::apply_gradient(*mapper, entry);
            actor->SetMapper(mapper);
            assembly_->AddPart(actor);
            aline_actors_.push_back(actor);
        }
        assembly_->Modified();
    }

    // Sample (i, j, k) lies at origin + i * step[0] + j * step[1] + k * step[2]: the corners
    // place the cube, so a cube moved or turned over in depth is drawn where it now is. A cube
    // whose corners give no depth axis takes its depths from its index.
    std::pair<std::array<double, 3>, std::array<std::array<double, 3>, 3>>
    placement(const Shape& s) const
    {
        const DictVxyz& c = cube_.dict_vxyz;
        const auto f = [](std::int64_t n)
        {
            // The corners lie on the last samples, so n samples have n - 1 steps between them.
            // With 101 inlines and corners 2500 apart in x, the factor is 0.01 and the step 25. A
            // single sample gets step 0 instead of a division by zero.
            return n > 1 ? 1.0 / static_cast<double>(n - 1) : 0.0;
        };
        const double fi = f(s[0]);
        const double fj = f(s[1]);
        const double fk = f(s[2]);
        std::array<std::array<double, 3>, 3> step = {{
            {(c.AXIS_ILX - c.AXIS_ORX) * fi, (c.AXIS_ILY - c.AXIS_ORY) * fi,
             (c.AXIS_ILZ - c.AXIS_ORZ) * fi},
            {(c.AXIS_XLX - c.AXIS_ORX) * fj, (c.AXIS_XLY - c.AXIS_ORY) * fj,
             (c.AXIS_XLZ - c.AXIS_ORZ) * fj},
            {(c.AXIS_DPX - c.AXIS_ORX) * fk, (c.AXIS_DPY - c.AXIS_ORY) * fk,
             (c.AXIS_DPZ - c.AXIS_ORZ) * fk},
        }};
        std::array<double, 3> origin = {c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ORZ};
        // A cube with one depth sample comes here too, since its factor fk is 0.
        if (step[2] == std::array<double, 3>{0, 0, 0})
        {
            step[2] = {0, 0, cube_.dict_vidx.DP_NCRT};
            origin[2] = cube_.dict_vidx.DP_FRST;
        }
        return {origin, step};
    }

    // A curtain down the traces of an arbitrary line ((M, 2) inline and crossline numbers):
    // one column of points per trace, one point per depth sample.
    vtkSmartPointer<vtkPolyData> aline_section(const NdArray& a, const NdArray& grid) const
    {
        const Shape& s = a.shape();
        const DictVidx& x = cube_.dict_vidx;
        if (grid.ndim() != 2 || grid.shape()[1] != 2 || grid.dtype() == DType::text)
        {
            throw ValueError("cannot draw a section of cube " + cube_.name +
                             ": its line grid has the shape " + shape_text(grid.shape()));
        }
        const std::int64_t m = grid.shape()[0];
        const std::int64_t nz = s[2];
        const auto [origin, step] = placement(s);
        vtkNew<vtkPoints> points;
        points->SetDataTypeToDouble();
        points->SetNumberOfPoints(m * nz);
        vtkNew<vtkFloatArray> values;
        values->SetNumberOfValues(m * nz);
        for (std::int64_t t = 0; t < m; ++t)
        {
            // Each trace of the line snaps to the nearest sample position, without interpolation,
            // and a line running outside the cube repeats the traces at its edge.
            const std::int64_t i = index_of(grid.value_at(2 * t), x.IL_FRST, x.IL_NCRT, s[0]);
            const std::int64_t j = index_of(grid.value_at(2 * t + 1), x.XL_FRST, x.XL_NCRT, s[1]);
            std::array<double, 3> top = origin;
            for (std::size_t d = 0; d < 3; ++d)
            {
                top[d] += static_cast<double>(i) * step[0][d] + static_cast<double>(j) * step[1][d];
            }
            for (std::int64_t k = 0; k < nz; ++k)
            {
                // Points are numbered trace by trace: with 4 depth samples, sample 1 of trace 2 is
                // point 9. The quads below rely on this numbering.
                const std::int64_t n = t * nz + k;
                const auto dk = static_cast<double>(k);
                points->SetPoint(n, top[0] + dk * step[2][0], top[1] + dk * step[2][1],
                                 top[2] + dk * step[2][2]);
                // The flat index runs fastest in depth. In an array of shape (10, 20, 50), sample
                // (2, 3, 4) is (2 * 20 + 3) * 50 + 4 = 2154.
                values->SetValue(n, static_cast<float>(a.value_at((i * s[1] + j) * nz + k)));
            }
        }
        vtkNew<vtkCellArray> quads;
        for (std::int64_t t = 0; t + 1 < m; ++t)
        {
            for (std::int64_t k = 0; k + 1 < nz; ++k)
            {
                // The corners go round the quad rather than across it: with 4 depth samples the
                // first quad is 0, 4, 5, 1. A line with fewer than two traces, or a single depth
                // sample, gives no quads.
                const vtkIdType ids[4] = {t * nz + k, (t + 1) * nz + k, (t + 1) * nz + k + 1,
                                          t * nz + k + 1};
                quads->InsertNextCell(4, ids);
            }
        }
        auto poly = vtkSmartPointer<vtkPolyData>::New();
        poly->SetPoints(points);
        poly->SetPolys(quads);
        poly->GetPointData()->SetScalars(values);
        return poly;
    }

    // Turns a section number into the nearest index, kept within the axis. With first 100, step 2
    // and 50 samples, 107 gives 3.5 and so index 4, and 300 gives 100, limited to 49. A step of 0
    // or a result that is not finite gives index 0. There must be at least one sample.
    static std::int64_t index_of(double number, double first, double step, std::int64_t n)
    {
        const double i = step != 0 ? std::round((number - first) / step) : 0;
        return std::isfinite(i) ? std::clamp<std::int64_t>(static_cast<std::int64_t>(i), 0, n - 1)
                                : 0;
    }

    // A section as drawn: its quad and the picture laid on it.
    struct Section
    {
        vtkSmartPointer<vtkPolyData> quad;
        vtkSmartPointer<vtkImageData> image;
    };

    // One section as a single quad whose texture holds the section's colours, one texel per
    // sample, the samples at the texels' centres: a step of the section player cuts one slice,
    // colours it and hands VTK one picture, not a mesh of a million points. Texels blend
    // linearly, as the colours of a mesh's corner points did across its quads.
    Section section(const NdArray& a, int axis, std::int64_t at,
                    const GradientColours& colours) const
    {
        const Shape& s = a.shape();
        // The two axes that span the section: 1 and 2 for an inline, 0 and 2 for a crossline, 0
        // and 1 for a depth section.
        const auto ua = static_cast<std::size_t>(axis == 0 ? 1 : 0);
        const auto va = static_cast<std::size_t>(axis == 2 ? 1 : 2);
        const std::int64_t nu = s[ua];
        const std::int64_t nv = s[va];
        const auto [base, step] = placement(s);
        // How far apart neighbours along each axis lie in the flat array: 1000, 50 and 1 for shape
        // (10, 20, 50).
        const std::array<std::int64_t, 3> stride = {s[1] * s[2], s[2], 1};
        std::array<double, 3> origin = base;
        for (std::size_t k = 0; k < 3; ++k)
        {
            origin[k] += static_cast<double>(at) * step[static_cast<std::size_t>(axis)][k];
        }
        const auto corner = [&](std::int64_t u, std::int64_t v)
        {
            std::array<double, 3> p{};
            for (std::size_t k = 0; k < 3; ++k)
            {
                p[k] = origin[k] + static_cast<double>(u) * step[ua][k] +
                       static_cast<double>(v) * step[va][k];
            }
            return p;
        };
        vtkNew<vtkPoints> points;
        points->SetDataTypeToDouble();
        vtkNew<vtkFloatArray> tcoords;
        tcoords->SetNumberOfComponents(2);
        // Half a texel. With 4 samples the centres run from 0.125 to 0.875, so starting the quad
        // at 0.125 puts its corner exactly on the first sample instead of on the picture's outer
        // edge.
        const auto du = 0.5 / static_cast<double>(nu);
        const auto dv = 0.5 / static_cast<double>(nv);
        // Image columns follow v (along a trace for inlines and crosslines), rows follow u.
        for (const auto& [u, v] : {std::pair<std::int64_t, std::int64_t>{0, 0},
                                   {nu - 1, 0},
                                   {nu - 1, nv - 1},
                                   {0, nv - 1}})
        {
            const auto p = corner(u, v);
            points->InsertNextPoint(p.data());
            const double tc[2] = {v == 0 ? dv : 1.0 - dv, u == 0 ? du : 1.0 - du};
            tcoords->InsertNextTuple(tc);
        }
        vtkNew<vtkCellArray> quad;
        const vtkIdType ids[4] = {0, 1, 2, 3};
        quad->InsertNextCell(4, ids);
        auto poly = vtkSmartPointer<vtkPolyData>::New();
        poly->SetPoints(points);
        poly->SetPolys(quad);
        poly->GetPointData()->SetTCoords(tcoords);

        // VTK image dimensions are ints, so larger sizes are refused before the casts below could
        // cut them.
        if (nu > std::numeric_limits<int>::max() || nv > std::numeric_limits<int>::max())
        {
            throw ValueError("cannot draw cube " + cube_.name + ": a section of " + shape_text(s) +
                             " samples is too large to draw");
        }
        auto image = vtkSmartPointer<vtkImageData>::New();
        image->SetDimensions(static_cast<int>(nv), static_cast<int>(nu), 1);
        vtkNew<vtkUnsignedCharArray> rgb;
        rgb->SetNumberOfComponents(3);
        rgb->SetNumberOfTuples(nu * nv);
        unsigned char* out = rgb->GetPointer(0);
        // Flat index of the section's first sample. For crossline index 3 in shape (10, 20, 50) it
        // is 150, and row 2 starts at 150 + 2 * 1000 = 2150.
        const std::int64_t first = at * stride[static_cast<std::size_t>(axis)];
        const float* f32 = a.dtype() == DType::float32 ? a.values<float>().data() : nullptr;
        // Rows can be read in place only when the samples are floats and neighbours along v are
        // adjacent. Other rows are first gathered into a buffer, one per task, converting to float
        // where needed.
        const bool runs = f32 != nullptr && stride[va] == 1;
        // Rows in parallel: a row of an inline or crossline is one trace, read in place.
        tbb::parallel_for(
            tbb::blocked_range<std::int64_t>(0, nu, std::max<std::int64_t>(1, 16384 / nv)),
            [&](const tbb::blocked_range<std::int64_t>& rows)
            {
                std::vector<float> row(runs ? 0 : static_cast<std::size_t>(nv));
                for (std::int64_t u = rows.begin(); u != rows.end(); ++u)
                {
                    const std::int64_t from = first + u * stride[ua];
                    const float* values = runs ? f32 + from : row.data();
                    for (std::int64_t v = 0; !runs && v < nv; ++v)
                    {
                        const std::int64_t flat = from + v * stride[va];
                        row[static_cast<std::size_t>(v)] =
                            f32 != nullptr ? f32[flat] : static_cast<float>(a.value_at(flat));
                    }
                    // Each row writes only its own 3 * nv bytes, so parallel tasks never touch the
                    // same part of the picture.
                    colours.map(values, out + 3 * u * nv, nv);
                }
            });
        image->GetPointData()->SetScalars(rgb);
        return {poly, image};
    }

    // What one section was last drawn from.
    struct Shown
    {
        const std::byte* values = nullptr;
        Shape shape;
        DType dtype = DType::float64;
        Stamp modified{};
        std::array<double, 2> clip{};
        ColorGradient gradient;
        DictVidx index;
        DictVxyz corners;
        std::int64_t at = -1;
        bool operator==(const Shown&) const = default;
    };

    gocube::cube::Cube& cube_;
    std::array<vtkSmartPointer<vtkActor>, 3> actors_;
    std::array<vtkSmartPointer<vtkTexture>, 3> textures_;
    std::vector<vtkSmartPointer<vtkActor>> aline_actors_;
    std::set<std::string> hidden_;
    std::array<Shown, 3> shown_;
    // Whether the user was told that the cube has no place in the scene.
    bool unplaced_told_ = false;
    // The colours of the clip and gradient they were made for.
    std::optional<std::pair<std::pair<std::array<double, 2>, ColorGradient>, GradientColours>>
        colours_;
    vtkNew<vtkAssembly> assembly_;
};

} // namespace

// The visual refers to the object without owning it, so the object must live as long as the visual
// is redrawn. The same holds for the two functions below.
std::shared_ptr<Visual> point_visual(gopoint::point::Point& point)
{
    return std::make_shared<PointVisual>(point);
}

std::shared_ptr<Visual> label_visual(golabel::label::Label& label)
{
    return std::make_shared<LabelVisual>(label);
}

std::shared_ptr<Visual> cube_visual(gocube::cube::Cube& cube)
{
    return std::make_shared<CubeVisual>(cube);
}

// Does nothing for a visual that is not a cube's. For a cube it may redraw, and so can throw the
// errors of a redraw.
void set_aline_shown(Visual& visual, const std::string& section, bool shown)
{
    if (auto* cube = dynamic_cast<CubeVisual*>(&visual))
    {
        cube->set_aline_shown(section, shown);
    }
}

// Returns the visual stored under "viewer", or makes and stores one. An entry that holds a null
// pointer counts as missing and is replaced. Other geometry types give null, and nothing is stored
// for them.
std::shared_ptr<Visual> ensure_vs3d(DataObject& dob)
{
    const auto found = dob.vs3d.find("viewer");
    if (found != dob.vs3d.end() && found->second)
    {
        return found->second;
    }
    std::shared_ptr<Visual> made;
    const std::string kind = dob.geometry_type();
    if (kind == "Point")
    {
        // The type name must agree with the real class: casting a reference throws std::bad_cast
        // when it does not.
        made = point_visual(dynamic_cast<gopoint::point::Point&>(dob));
    }
    else if (kind == "Label")
    {
        made = label_visual(dynamic_cast<golabel::label::Label&>(dob));
    }
    else if (kind == "Cube")
    {
        made = cube_visual(dynamic_cast<gocube::cube::Cube&>(dob));
    }
    if (made)
    {
        // Stored only once construction has succeeded, so a cube that cannot be drawn yet is tried
        // again at the next call.
        dob.vs3d.insert_or_assign("viewer", made);
    }
    return made;
}

} // namespace tavik::plotting::objvisuals
