/*
 * Tries a label's targets one after another through the shell, stopping at the first that opens,
 * and then marks the label as visited.
 */
#include "dialogs/link_label.h"

namespace tarnix::dialogs {

LinkLabel::LinkLabel(const char* link, bool deleteOnDestroy, platform::Shell& shell, platform::Resources& resources)
    : m_link(link ? link : ""), m_bDeleteOnDestroy(deleteOnDestroy), shell_(shell), resources_(resources) {}

bool LinkLabel::Open(const std::string& target) { return !target.empty() && shell_.Open(target); }

bool LinkLabel::Navigate() {
    // m_link keeps the last target tried, so a label that opened once goes there first.
    bool opened = Open(m_link);
    if (!opened) {
        // A missing resource leaves m_link empty, which Open refuses without asking the shell.
        m_link = resources_.LoadString(ControlId()).value_or(std::string());
        opened = Open(m_link);
    }
    if (!opened) {
        m_link = WindowText();
        opened = Open(m_link);
    }
    if (!opened) {
        Beep();
        return false;
    }
    m_color = visitedColor;
    Repaint();
    return true;
}

void LinkLabel::PostNcDestroy() {
    // Needs a label made with new; no member may be used afterwards.
    if (m_bDeleteOnDestroy) delete this;
}

}  // namespace tarnix::dialogs
