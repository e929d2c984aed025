/*
 * Puts a probe's finding into a phrase for a person. Outcomes that settle the matter are worded
 * first; for the rest, the vanished flag comes before anything drawn from the received bytes.
 */
#include "serial/finding_words.h"

#include <algorithm>
#include <cctype>

namespace tarnix::serial {
namespace {

std::string Upper(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
    // above 127 could otherwise give.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

bool SentUnasked(const std::string& received) {
    const std::string upper = Upper(received);
    // Letter case does not matter: "at\r\n" ends here with false, "ok" gives false below, and
    // "$GPGLL" gives true.
    if (upper.empty() || upper.rfind("AT\r\n", 0) == 0) return false;
    return upper.find("OK") == std::string::npos && upper.find("ERROR") == std::string::npos;
}

std::string FindingWords(const ProbeFinding& finding, const std::string& not_opened) {
    switch (finding.outcome) {
        case kProbeCable:
            return "programming cable (echo with CTS and DSR)";
        case kProbeHeld:
            return "held by another program";
        case kProbeAbsent:
            return not_opened;
        default:
            break;
    }
    // Tested before the second switch, so that a port that is gone is not called free.
    if (finding.vanished) return "went away during the probe";
    switch (finding.outcome) {
        case kProbeEchoNoLines:
            return "echoes, but CTS/DSR off: a loop-back plug?";
        case kProbeAnswered:
            return SentUnasked(finding.received) ? "sends data unasked" : "answers like a modem";
        case kProbeLinesOnly:
            return "CTS and DSR on, but no echo";
        default:
            return finding.received.empty() ? "free, nothing attached" : "free, but what came back is not the echo";
    }
}

}  // namespace tarnix::serial
