// The object behind struct tarnix_data: what a Data object of the Windows library keeps
// of its own. The lookup maps are the library's, shared by every object.
#pragma once
#include "tarnix/tarnix.h"
#include "vocabulary/data_state.h"

struct tarnix_data {
    tarnix::vocabulary::DataState state;
};
