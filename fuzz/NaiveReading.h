#pragma once

// A second reading of whether a document is the add-in's own manifest, written apart from the
// real one, for the fuzz target to compare with. It judges only documents it can read with
// certainty: printable ASCII, an optional standard XML declaration, elements and attributes
// with plain names, quoted attribute values, and text without references. Comments, CDATA,
// processing instructions, document types, references, names with other characters (a prefix's
// colon among them) and any other character make it abstain.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace NaiveReading {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

inline bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// True: well-formed with exactly `identifier` as its Id text (the texts right after each Id
// start tag, up to the next tag, joined). False: not so. None: cannot tell.
inline std::optional<bool> isOwnManifest(std::string_view text, std::string_view identifier)
{
    for (const char c : text) {
        if (!isSpace(c) && (c < 0x20 || c > 0x7e))
            return std::nullopt;
    }
    size_t at = 0;
    const std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (text.starts_with(declaration))
        at = declaration.size();
    if (text.find('&') != text.npos || text.find("<?", at) != text.npos ||
        text.find("<!") != text.npos || text.find("]]>") != text.npos)
        return std::nullopt;

    std::vector<std::string_view> open;
    bool rootDone = false;
    bool inId = false;
    std::string id;
    // A name that runs on into a character other than those that may end one (a colon, a
    // tilde...): parsers differ there, so it is left to them.
    bool unsure = false;
    const auto name = [&]() -> std::string_view {
        const size_t start = at;
        if (at < text.size() && isNameStart(text[at]))
            while (++at < text.size() && isNameChar(text[at])) {
            }
        const char next = at < text.size() ? text[at] : '>';
        unsure = unsure || !(isSpace(next) || next == '=' || next == '>' || next == '/' ||
                             next == '<' || next == '"' || next == '\'');
        return text.substr(start, at - start);
    };
    const auto skipSpace = [&] {
        const size_t start = at;
        while (at < text.size() && isSpace(text[at]))
            ++at;
        return at > start;
    };
    while (at < text.size()) {
        if (text[at] != '<') {
            size_t next = text.find('<', at);
            if (next == text.npos)
                next = text.size();
            const std::string_view chunk = text.substr(at, next - at);
            if (open.empty() && chunk.find_first_not_of(" \t\n\r") != chunk.npos)
                return false; // text outside the root
            if (inId)
                id += chunk;
            at = next;
            continue;
        }
        inId = false;
        ++at;
        if (at < text.size() && text[at] == '/') {
            ++at;
            const std::string_view closing = name();
            if (unsure)
                return std::nullopt;
            skipSpace();
            if (open.empty() || closing != open.back() || at >= text.size() || text[at] != '>')
                return false;
            ++at;
            open.pop_back();
            rootDone = open.empty();
            continue;
        }
        const std::string_view element = name();
        if (unsure)
            return std::nullopt;
        if (element.empty() || rootDone)
            return false;
        std::set<std::string_view> attributes;
        bool spaced = skipSpace();
        while (at < text.size() && text[at] != '>' && text[at] != '/') {
            const std::string_view attribute = name();
            if (unsure)
                return std::nullopt;
            if (attribute.empty() || !spaced || !attributes.insert(attribute).second)
                return false;
            skipSpace();
            if (at >= text.size() || text[at] != '=')
                return false;
            ++at;
            skipSpace();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return false;
            const size_t end = text.find(text[at], at + 1);
            if (end == text.npos || text.substr(at, end - at).find('<') != text.npos)
                return false;
            at = end + 1;
            spaced = skipSpace();
        }
        if (at < text.size() && text[at] == '/') {
            if (++at >= text.size() || text[at] != '>')
                return false;
            ++at;
            rootDone = open.empty();
            continue;
        }
        if (at >= text.size())
            return false;
        ++at;
        open.push_back(element);
        inId = element == "Id";
    }
    return rootDone && open.empty() && id == identifier;
}

} // namespace NaiveReading
