#include "cli/json.h"

#include <cstdio>

namespace tarnix::cli {
namespace {

// Texts are 8-bit as the library keeps them: control characters are escaped, every other
// byte goes out as it is (UTF-8 stays UTF-8).
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

Json Json::Text(const std::string& value) { return Json(Kind::Scalar, Quote(value)); }

Json& Json::Add(const std::string& name, Json value) {
    members_.emplace_back(name, std::move(value));
    return *this;
}

std::string Json::Write() const {
    if (kind_ == Kind::Null || kind_ == Kind::Scalar) return scalar_;
    const bool object = kind_ == Kind::Object;
    std::string out = object ? "{" : "[";
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) out += ",";
        if (object) out += Quote(members_[i].first) + ":";
        out += members_[i].second.Write();
    }
    return out + (object ? "}" : "]");
}

}  // namespace tarnix::cli
