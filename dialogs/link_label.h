// What a link label decides, apart from its window: where a click takes the user, the
// colour it draws in, and which of its styles it draws itself.
#pragma once
#include <cstdint>
#include <string>

#include "platform/resources.h"
#include "platform/shell.h"

namespace tarnix::dialogs {

using ColorRef = std::uint32_t;  // 0x00BBGGRR, as GDI takes it
constexpr ColorRef Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColorRef(r) | ColorRef(g) << 8 | ColorRef(b) << 16;
}

class LinkLabel {
public:
    static constexpr ColorRef unvisitedColor = Rgb(0, 0, 255);
    static constexpr ColorRef visitedColor = Rgb(128, 0, 128);

    // `link` may be null (no target yet).
    LinkLabel(const char* link, bool deleteOnDestroy, platform::Shell& shell, platform::Resources& resources);
    LinkLabel(const LinkLabel&) = delete;
    LinkLabel& operator=(const LinkLabel&) = delete;
    virtual ~LinkLabel() = default;

    // Opens the first target that opens: m_link, then the string resource that shares the
    // control's id, then the control's own text. Beeps when none does.
    bool Navigate();

    std::string m_link;
    ColorRef m_color = unvisitedColor;
    bool m_bDeleteOnDestroy;

protected:
    // The label's window.
    virtual unsigned ControlId() const = 0;
    virtual std::string WindowText() const = 0;
    virtual void Repaint() = 0;  // the whole control, background erased
    virtual void Beep() = 0;     // the default system sound

    // The window is gone; a label that owns itself goes with it.
    virtual void PostNcDestroy();

private:
    bool Open(const std::string& target);

    platform::Shell& shell_;
    platform::Resources& resources_;
};

// Plain left, centred or right text with no other low style bits: the label draws it in its
// own font and colour. Anything else (icons, frames, owner drawing...) keeps the default look.
constexpr bool DrawsItsOwnText(std::uint32_t style) { return (style & 0xFF) <= 2; }

// Left-aligned text gets a focus rectangle around the text itself; every other kind of
// static gets one around the whole control.
constexpr bool FocusRectHugsText(std::uint32_t style) { return (style & 0x0F) == 0; }

}  // namespace tarnix::dialogs
