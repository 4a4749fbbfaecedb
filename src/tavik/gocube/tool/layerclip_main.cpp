// Program entry, mask-by-gsurface form alone: no object tree, its signal connected to nothing.
#include "tavik/gocube/tool/layerclip.h"
#include "tavik/widgets/run_alone.h"

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::run_alone<tavik::gocube::tool::layerclip::Dialog>();
}
