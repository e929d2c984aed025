#include "frame/win32/data.h"

#include "vocabulary/translation.h"

namespace tarnix::frame {

// Every table's maps are built before the first object reaches the host; std::bad_alloc
// from here makes the creation fail with E_OUTOFMEMORY and no object.
CData::CData() { vocabulary::SharedMaps().BuildAll(); }

}  // namespace tarnix::frame
