// The object behind struct tarnix_data: what a Data object of the Windows library keeps.
#pragma once
#include "tarnix/tarnix.h"
#include "vocabulary/data_state.h"

struct tarnix_data {
    tarnix::vocabulary::DataState state;
};
