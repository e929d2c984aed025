// What the probe saw on a port, in words for a person: the tool's, the C API's and Python's.
#pragma once
#include <string>

#include "serial/cable_probe.h"

namespace tarnix::serial {

// `not_opened`: the words for a port that could not be opened for another reason than another
// program holding it (the platform knows why).
std::string FindingWords(const ProbeFinding& finding, const std::string& not_opened);

// Bytes that came without the echo and are no answer to "at" (an answer says OK or ERROR): a
// device that sends on its own, as a GPS streams its sentences.
bool SentUnasked(const std::string& received);

}  // namespace tarnix::serial
