/*
 * Parses registration scripts, nested blocks of registry keys and values, and applies them.
 * ParseRegistryScript substitutes the placeholders first; then the Lexer cuts the text into tokens
 * and the Parser, always holding one token ahead, builds a tree of roots and keys.
 * RunRegistryScript walks that tree and adds entries through Register or deletes them through
 * Unregister. Parsing does not touch the registry, so a script with a syntax error changes
 * nothing.
 */
#include "frame/registry_script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace tarnix::frame {
namespace {

using platform::Hive;

// Quoted is kept apart from Word because keywords are recognised only in unquoted words.
struct Token {
    enum Kind { End, Word, Quoted, Equals, Open, Close } kind = End;
    std::string text;
};

class Lexer {
public:
    explicit Lexer(const std::string& text) : text_(text) {}

    Token Next() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ >= text_.size()) return {Token::End, {}};
        char c = text_[pos_];
        if (c == '=') return ++pos_, Token{Token::Equals, "="};
        // A brace that starts a GUID is not a block; the word loop below reads it as a name.
        if (c == '{' && !LooksLikeGuid()) return ++pos_, Token{Token::Open, "{"};
        if (c == '}') return ++pos_, Token{Token::Close, "}"};
        if (c == '\'') return Quoted();
        std::string word;
        // The cases above have taken the characters that would stop this loop at once, so a word
        // has at least one character and each call moves forward.
        while (pos_ < text_.size()) {
            char w = text_[pos_];
            if (std::isspace(static_cast<unsigned char>(w)) || w == '=' || w == '\'') break;
            // In a word that does not start with a brace, a closing brace ends it unread: abc}
            // gives the word abc, then Close.
            if (w == '}' && (word.empty() || word[0] != '{')) break;
            if (w == '{' && !word.empty()) break;
            word += w;
            ++pos_;
            if (w == '}') break;  // end of a {guid} name
        }
        return {Token::Word, word};
    }

    bool failed() const { return failed_; }

private:
    // A key named by a GUID in braces, such as {1D3F652A-...}, is a name, not a block.
    bool LooksLikeGuid() const {
        size_t close = text_.find('}', pos_);
        // A GUID has 36 characters, 32 digits and 4 dashes, so its closing brace stands 37 places
        // after the opening one. The loop below checks the characters, not where the dashes stand.
        if (close == std::string::npos || close - pos_ != 37) return false;
        for (size_t i = pos_ + 1; i < close; ++i) {
            char g = text_[i];
            if (!std::isxdigit(static_cast<unsigned char>(g)) && g != '-') return false;
        }
        return true;
    }

    // Two quotes in a row stand for one, so 'it''s' reads as it's. Text without a closing quote
    // sets failed_ and returns End, which looks like the real end of the script until failed() is
    // asked.
    Token Quoted() {
        std::string out;
        ++pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '\'') {
                if (pos_ < text_.size() && text_[pos_] == '\'') {
                    out += '\'';
                    ++pos_;
                    continue;
                }
                return {Token::Quoted, out};
            }
            out += c;
        }
        failed_ = true;
        return {Token::End, {}};
    }

    // Held by reference: the text must outlive the lexer. ParseRegistryScript keeps it in a local
    // for the whole parse.
    const std::string& text_;
    size_t pos_ = 0;
    bool failed_ = false;
};

bool EqualsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Takes the short and long names of three hives in any letter case. *hive is written only on a
// match; another name ends the parse with an error.
bool HiveOf(const std::string& word, Hive* hive) {
    if (EqualsNoCase(word, "HKCR") || EqualsNoCase(word, "HKEY_CLASSES_ROOT")) return *hive = Hive::ClassesRoot, true;
    if (EqualsNoCase(word, "HKCU") || EqualsNoCase(word, "HKEY_CURRENT_USER")) return *hive = Hive::CurrentUser, true;
    if (EqualsNoCase(word, "HKLM") || EqualsNoCase(word, "HKEY_LOCAL_MACHINE")) return *hive = Hive::LocalMachine, true;
    return false;
}

class Parser {
public:
    // Loads the first token; from here on token_ is the next one not yet used.
    explicit Parser(const std::string& text) : lexer_(text) { Advance(); }

    ParsedScript Parse() {
        ParsedScript script;
        while (token_.kind != Token::End) {
            ScriptRoot root;
            if (token_.kind != Token::Word || !HiveOf(token_.text, &root.hive)) return Fail("expected a hive");
            Advance();
            if (!Expect(Token::Open)) return Fail("expected { after the hive");
            if (!KeyList(&root.keys)) return Fail(error_);
            script.roots.push_back(std::move(root));
        }
        // An unclosed quote also yields End, so between roots the loop above would take it for a
        // complete script. Inside a block another error is reported first.
        if (lexer_.failed()) return Fail("unterminated quoted text");
        script.ok = true;
        return script;
    }

private:
    void Advance() { token_ = lexer_.Next(); }
    bool Expect(Token::Kind kind) {
        if (token_.kind != kind) return false;
        Advance();
        return true;
    }
    ParsedScript Fail(const std::string& why) {
        // A fresh script, so roots read before the error are dropped.
        ParsedScript script;
        script.error = why;
        return script;
    }

    // Keys up to and including the closing brace.
    bool KeyList(std::vector<ScriptKey>* keys) {
        while (token_.kind != Token::Close) {
            if (token_.kind == Token::End) return error_ = "missing }", false;
            ScriptKey key;
            if (!Key(&key)) return false;
            keys->push_back(std::move(key));
        }
        Advance();
        return true;
    }

    // Reads modifiers, a name, an optional = with a type and quoted text, and an optional block.
    // For example, val Model = s 'Both' gives is_value, the name Model, kind s and the text Both.
    bool Key(ScriptKey* key) {
        // Modifiers may come in any order. A key really named val has to be quoted to get past
        // this loop.
        for (;;) {
            if (token_.kind != Token::Word) break;
            if (EqualsNoCase(token_.text, "ForceRemove"))
                key->force_remove = true;
            else if (EqualsNoCase(token_.text, "NoRemove"))
                key->no_remove = true;
            else if (EqualsNoCase(token_.text, "val"))
                key->is_value = true;
            else
                break;
            Advance();
        }
        if (token_.kind != Token::Word && token_.kind != Token::Quoted) return error_ = "expected a key name", false;
        key->name = token_.text;
        Advance();
        if (token_.kind == Token::Equals) {
            Advance();
            if (token_.kind != Token::Word || (token_.text != "s" && token_.text != "d"))
                return error_ = "expected s or d after =", false;
            key->value.kind = token_.text[0];
            Advance();
            // Numbers are quoted as well, as in = d '1'.
            if (token_.kind != Token::Quoted) return error_ = "expected quoted value", false;
            key->value.text = token_.text;
            Advance();
        }
        if (token_.kind == Token::Open) {
            if (key->is_value) return error_ = "a value has no subkeys", false;
            Advance();
            // KeyList calls Key again for each child, so blocks nest by recursion, and it also
            // consumes the closing brace.
            return KeyList(&key->children);
        }
        return true;
    }

    Lexer lexer_;
    Token token_;
    std::string error_;
};

// Substitutes %NAME%; "%%" is a plain percent. A substituted text that holds a quote
// keeps it as text: quotes are doubled, so a path cannot end the quoted value.
bool Substitute(const std::string& text, const Replacements& replacements, std::string* out, std::string* error) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        // In a%X%b, i is 1 and end is 3, which gives the name X. For %% the end is i + 1 and the
        // name is empty.
        size_t end = text.find('%', i + 1);
        if (end == std::string::npos) return *error = "unmatched %", false;
        std::string name = text.substr(i + 1, end - i - 1);
        if (name.empty()) {
            *out += '%';
        } else {
            auto found = replacements.find(name);
            if (found == replacements.end()) return *error = "unknown placeholder %" + name + "%", false;
            for (char c : found->second) {
                *out += c;
                // A replacement of it's goes in as it''s, and the lexer's Quoted reads it back as
                // it's.
                if (c == '\'') *out += '\'';
            }
        }
        // Goes on after the closing percent. The inserted text is not scanned again, so a percent
        // in it stays plain.
        i = end;
    }
    return true;
}

std::string Join(const std::string& parent, const std::string& name) {
    // Top-level keys have an empty parent, and their path must not begin with a backslash.
    return parent.empty() ? name : parent + "\\" + name;
}

long SetScriptValue(platform::Registry& registry, platform::KeyHandle key, const std::string& name,
                    const ScriptValue& value) {
    if (value.kind == 'd') {
        // Base 0 follows the prefix: 0x10 gives 16, 010 gives 8, and text that is not a number
        // gives 0.
        uint32_t number = static_cast<uint32_t>(std::strtoul(value.text.c_str(), nullptr, 0));
        const auto bytes = platform::DwordBytes(number);
        return registry.SetValue(key, name, platform::kRegDword, bytes.data(), bytes.size());
    }
    // REG_SZ from a script carries its terminating zero, as the registry expects of text.
    return registry.SetValue(key, name, platform::kRegSz, reinterpret_cast<const uint8_t*>(value.text.c_str()),
                             static_cast<uint32_t>(value.text.size() + 1));
}

// Creates the key before its children and passes its path down the recursion. The first error ends
// the walk, and what was written before it stays.
long Register(platform::Registry& registry, Hive hive, const std::string& parent, const ScriptKey& key) {
    const std::string path = Join(parent, key.name);
    if (key.force_remove) {
        // Clears out old content so that the key starts empty. A key that does not exist yet, as
        // at a first registration, is no error.
        long deleted = registry.DeleteTree(hive, path);
        if (deleted != platform::kSuccess && deleted != platform::kFileNotFound) return deleted;
    }
    platform::ScopedKey handle(registry);
    if (long rc = handle.Create(hive, path, platform::kKeyAllAccess); rc != platform::kSuccess) return rc;
    // The empty name is the key's default value; kind 0 writes none.
    if (key.value.kind != 0)
        if (long rc = SetScriptValue(registry, handle.get(), "", key.value); rc != platform::kSuccess) return rc;
    for (const ScriptKey& child : key.children) {
        // A val entry is written into the key opened above; a subkey is created from its own path.
        long rc = child.is_value ? SetScriptValue(registry, handle.get(), child.name, child.value)
                                 : Register(registry, hive, path, child);
        if (rc != platform::kSuccess) return rc;
    }
    return platform::kSuccess;
}

void Unregister(platform::Registry& registry, Hive hive, const std::string& parent, const ScriptKey& key) {
    if (key.is_value) return;  // goes with its key
    const std::string path = Join(parent, key.name);
    // Without NoRemove the key goes with its whole tree, so its children need no visit. With it
    // the key stays and the walk goes deeper: for NoRemove CLSID { X } only CLSID\X is deleted.
    if (!key.no_remove) {
        registry.DeleteTree(hive, path);
        return;
    }
    for (const ScriptKey& child : key.children) Unregister(registry, hive, path, child);
}

}  // namespace

ParsedScript ParseRegistryScript(const std::string& text, const Replacements& replacements) {
    std::string substituted, error;
    // Substitution covers the whole text before parsing, so placeholders work in key names as well
    // as in quoted values.
    if (!Substitute(text, replacements, &substituted, &error)) {
        ParsedScript failed;
        failed.error = error;
        return failed;
    }
    return Parser(substituted).Parse();
}

long RunRegistryScript(platform::Registry& registry, const ParsedScript& script, bool registering) {
    constexpr long kScriptError = static_cast<long>(0x80004005);  // E_FAIL: the script does not parse
    if (!script.ok) return kScriptError;
    for (const ScriptRoot& root : script.roots)
        for (const ScriptKey& key : root.keys) {
            // Unregistering reports no errors and goes on through all keys; registering stops at
            // the first failure and returns its code.
            if (!registering) {
                Unregister(registry, root.hive, "", key);
                continue;
            }
            if (long rc = Register(registry, root.hive, "", key); rc != platform::kSuccess) return rc;
        }
    return platform::kSuccess;
}

}  // namespace tarnix::frame
