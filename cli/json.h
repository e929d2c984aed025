// A small JSON writer for the tool's --json output: values built in place, written compact.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnix::cli {

class Json {
public:
    static Json Null() { return Json(Kind::Null, "null"); }
    static Json Bool(bool value) { return Json(Kind::Scalar, value ? "true" : "false"); }
    static Json Number(int64_t value) { return Json(Kind::Scalar, std::to_string(value)); }
    static Json Text(const std::string& value);
    static Json Object() { return Json(Kind::Object, {}); }
    static Json Array() { return Json(Kind::Array, {}); }

    // Adds a member to an object, or an element to an array (the name is ignored there).
    Json& Add(const std::string& name, Json value);
    Json& Push(Json value) { return Add({}, std::move(value)); }
    // Adds a member before the others.
    Json& AddFirst(const std::string& name, Json value);

    std::string Write() const;

private:
    // A text is kept as it came and put into JSON only when written: a command builds its
    // document whether or not it prints it, and the encoding's lookup is not free.
    enum class Kind { Null, Scalar, Text, Object, Array };
    Json(Kind kind, std::string scalar) : kind_(kind), scalar_(std::move(scalar)) {}

    Kind kind_;
    std::string scalar_;  // written as it is; a Text's own bytes
    std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace tarnix::cli
