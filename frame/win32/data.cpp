#include "frame/win32/data.h"

namespace tarnix::frame {

CData::CData() = default;

}  // namespace tarnix::frame
