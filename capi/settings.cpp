// The settings calls of the C API: typed values of a radio's settings file, the remembered port.
#include "capi/boundary.h"
