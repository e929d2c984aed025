// Paths as plain texts: the standard library's file system paths would bring its locales and
// streams into every start of the tool, which links these.
#pragma once
#include <string>

namespace tarnix::platform {

// The folder of a path, without a trailing slash: "/" for the root, its children and a bare name.
std::string FolderOf(const std::string& path);
// The last part of a path: what follows its last slash.
std::string BaseName(const std::string& path);
// Whether the path leads to something (links followed).
bool Exists(const std::string& path);
// The absolute path without links, dots or doubled slashes; empty when it cannot be resolved.
std::string Resolved(const std::string& path);

}  // namespace tarnix::platform
