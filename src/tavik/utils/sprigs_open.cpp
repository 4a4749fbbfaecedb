#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"

namespace tavik::utils::sprigs
{

void Dava::open_slabreel()
{
    throw NotImplementedError("open_slabreel");
}

void Dava::open_face_change()
{
    throw NotImplementedError("open_face_change");
}

void Dava::open_slabreel_rc()
{
    throw NotImplementedError("open_slabreel_rc");
}

void Dava::tsurf_gridslope()
{
    throw NotImplementedError("tsurf_gridslope");
}

void Dava::gsurf_gridslope()
{
    throw NotImplementedError("gsurf_gridslope");
}

void Dava::gsurf_new_trigrid()
{
    throw NotImplementedError("gsurf_new_trigrid");
}

void Dava::gsurf_new_from_point()
{
    throw NotImplementedError("gsurf_new_from_point");
}

void Dava::tsurf_new_from_point()
{
    throw NotImplementedError("tsurf_new_from_point");
}

void Dava::cube_new_volbuild()
{
    throw NotImplementedError("cube_new_volbuild");
}

void Dava::cube_extract_subcube()
{
    throw NotImplementedError("cube_extract_subcube");
}

void Dava::cube_create_layerfill()
{
    throw NotImplementedError("cube_create_layerfill");
}

void Dava::cube_create_layerclip()
{
    throw NotImplementedError("cube_create_layerclip");
}

void Dava::cube_export_parms()
{
    throw NotImplementedError("cube_export_parms");
}

void Dava::cube_export_voxet()
{
    throw NotImplementedError("cube_export_voxet");
}

void Dava::cube_export_segy()
{
    throw NotImplementedError("cube_export_segy");
}

void Dava::cube_export_javaseis()
{
    throw NotImplementedError("cube_export_javaseis");
}

void Dava::cube_cut_aline_section()
{
    throw NotImplementedError("cube_cut_aline_section");
}

} // namespace tavik::utils::sprigs
