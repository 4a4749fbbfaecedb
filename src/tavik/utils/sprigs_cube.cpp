/*
 * Answers each cube command defined here with a NotImplementedError that carries the method's own
 * name; no argument is read and no object is touched, so a caller gets the error and no partial
 * result.
 */
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"

namespace tavik::utils::sprigs
{

// The parameters stay unnamed because the body reads none of them, which keeps the compiler from
// warning; the names in the comments still show the order a caller must keep. As nthread is not
// looked at, a zero or negative count gives the same error as a valid one.
void Dava::cube_layerfill_worker(const std::string& /*cube_name*/,
                                 const std::string& /*gsurf_names*/,
                                 const std::string& /*prop_names*/, std::int64_t /*nthread*/)
{
    throw NotImplementedError("cube_layerfill_worker");
}

void Dava::cube_layerclip_worker(const std::string& /*cube_name*/,
                                 const std::string& /*gsurf_name*/,
                                 const std::string& /*prop_name*/, std::int64_t /*nthread*/)
{
    throw NotImplementedError("cube_layerclip_worker");
}

// Called from the form that cube_extract_subcube opens, so the error is thrown within that form's
// slot_guard call, after the payload has been unpacked.
void Dava::cube_extract_subcube_worker(const std::string& /*cube_name*/,
                                       const std::string& /*new_name*/,
                                       const DictVidx& /*dict_vidx*/)
{
    throw NotImplementedError("cube_extract_subcube_worker");
}

// Does not go through cube_new_volbuild_worker: each of the two throws under its own name, so the
// message tells which one was called.
void Dava::cube_new_volbuild_manager(const DictVidx& /*dict_vidx*/,
                                     const std::string& /*cube_name*/,
                                     const std::string& /*prop_name*/,
                                     const std::string& /*prop_method*/)
{
    throw NotImplementedError("cube_new_volbuild_manager");
}

void Dava::cube_new_volbuild_worker(const DictVidx& /*dict_vidx*/, const std::string& /*cube_name*/,
                                    const std::string& /*prop_name*/,
                                    const std::string& /*prop_method*/)
{
    throw NotImplementedError("cube_new_volbuild_worker");
}

// The form opened by cube_export_parms calls this manager and not the worker, so a start from
// there reports the manager's name.
void Dava::cube_export_parms_manager(const std::string& /*cube_name*/,
                                     const std::string& /*prop_name*/,
                                     const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_parms_manager");
}

void Dava::cube_export_parms_worker(const std::string& /*cube_name*/,
                                    const std::string& /*prop_name*/,
                                    const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_parms_worker");
}

// Takes the property names as one string, handed over by the form of cube_export_voxet just as it
// was typed, without splitting or checking.
void Dava::cube_export_voxet_manager(const std::string& /*cube_name*/,
                                     const std::string& /*prop_names*/,
                                     const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_voxet_manager");
}

void Dava::cube_export_voxet_worker(const std::string& /*cube_name*/,
                                    const std::string& /*prop_names*/,
                                    const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_voxet_worker");
}

void Dava::cube_export_segy_manager(const std::string& /*cube_name*/,
                                    const std::string& /*prop_name*/,
                                    const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_segy_manager");
}

// Takes the same three strings in the same order as its manager; the two differ only in the name
// they report.
void Dava::cube_export_segy_worker(const std::string& /*cube_name*/,
                                   const std::string& /*prop_name*/,
                                   const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_segy_worker");
}

void Dava::cube_export_javaseis_manager(const std::string& /*cube_name*/,
                                        const std::string& /*prop_name*/,
                                        const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_javaseis_manager");
}

void Dava::cube_export_javaseis_worker(const std::string& /*cube_name*/,
                                       const std::string& /*prop_name*/,
                                       const std::string& /*file_name*/)
{
    throw NotImplementedError("cube_export_javaseis_worker");
}

// Cube, line and section are all plain strings, so the compiler would not notice two of them
// swapped; the form's callback passes them in this order.
void Dava::cube_cut_aline_section_worker(const std::string& /*cube_name*/,
                                         const std::string& /*line_name*/,
                                         const std::string& /*section_name*/)
{
    throw NotImplementedError("cube_cut_aline_section_worker");
}

} // namespace tavik::utils::sprigs
