// The vector functions are inline in the header; this unit gives the module its library and
// checks that the header stands on its own.
#include "tavik/utils/vector.h"
