/*
 * Each surface worker and per-surface calculation here throws NotImplementedError with its own
 * name, before using an argument or changing an object. The gridslope and trigrid gsurf workers
 * are called from the forms opened in sprigs_open_cube.cpp, whose slot guard logs the error, so
 * pressing Start there leaves the project's objects unchanged.
 */
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"

namespace tavik::utils::sprigs
{

void Dava::tsurf_gridslope_worker(const std::string& /*tsurf_names*/)
{
    throw NotImplementedError("tsurf_gridslope_worker");
}

void Dava::calc_one_tsurf(const std::string& /*surf_name*/)
{
    throw NotImplementedError("calc_one_tsurf");
}

void Dava::gsurf_gridslope_worker(const std::string& /*gsurf_names*/)
{
    throw NotImplementedError("gsurf_gridslope_worker");
}

void Dava::calc_one_gsurf(const std::string& /*surf_name*/)
{
    throw NotImplementedError("calc_one_gsurf");
}

void Dava::gsurf_new_trigrid_worker(const std::string& /*tsurf_name*/,
                                    const std::string& /*gsurf_name*/,
                                    const DictSidx& /*dict_sidx*/, const std::string& /*method*/)
{
    throw NotImplementedError("gsurf_new_trigrid_worker");
}

void Dava::tsurf_new_from_point_worker(const std::string& /*point_name*/,
                                       const std::string& /*tsurf_name*/)
{
    throw NotImplementedError("tsurf_new_from_point_worker");
}

} // namespace tavik::utils::sprigs
