#include "tavik/gocube/cube.h"

#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

namespace tavik::gocube::cube
{

using utils::logger::logger;

Cube::Cube(std::string name_)
    : DataObject(std::move(name_))
{
    prop_array_key = "array3d";
}

void Cube::create_sqlite_tables()
{
    ProjVault& v = vault();
    v.ct_geometry_type();
    v.ct_current_property();
    v.ct_cube_vidx();
    v.ct_cube_vxyz();
    v.ct_cube_secno();
    v.ct_property_arrays();
    v.ct_properties();
    v.ct_color_gradient_ticks();
}

void Cube::save_to_sqlite(std::shared_ptr<ProjVault> projvault, bool to_project, bool to_object)
{
    logger.info("Start save object: {}", name);
    ProjVault& v = vault_or(projvault);
    v.save_geom(name, geometry_type());
    v.save_cprop(name, current_property);
    v.save_vidx(name, dict_vidx);
    v.save_vxyz(name, dict_vxyz);
    v.save_secno(name, section_number);
    v.save_props(name, prop, prop_array_key, to_project, to_object);
    logger.info("Done save object: {}", name);
}

void Cube::load_from_sqlite(std::shared_ptr<ProjVault> projvault, bool save)
{
    logger.info("Start load {}", name);
    if (projvault != nullptr)
    {
        set_database(std::move(projvault));
    }
    ProjVault& v = vault();
    dict_vidx = v.load_vidx(name);
    dict_vxyz = v.load_vxyz(name);
    section_number = v.load_secno(name);
    load_from_sqlite_props(save);
    load_from_sqlite_cprop();
    logger.info("Complete load {}", name);
}

} // namespace tavik::gocube::cube
