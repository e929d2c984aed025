#include "frame/win32/data.h"

#include "vocabulary/translation.h"

namespace tarnix::frame {

// The twenty maps are built before the object reaches the host; std::bad_alloc from here
// makes the creation fail with E_OUTOFMEMORY and no object.
CData::CData() { vocabulary::BuildMaps(state_); }

}  // namespace tarnix::frame
