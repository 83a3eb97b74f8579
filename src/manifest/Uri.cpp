#include "manifest/Uri.h"

#include <algorithm>

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// True when every character of `text` is unreserved, a sub-delimiter, one of `extra`, or part
// of a percent-escape ("%" and two hex digits).
bool allowed(std::string_view text, std::string_view extra)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) &&
                   extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text)
{
    return !text.empty() && isAlpha(text.front()) &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
           });
}

// dec-octet "." dec-octet "." dec-octet "." dec-octet, without leading zeros.
bool isIpv4Address(std::string_view text)
{
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        std::size_t length = 0;
        while (length < text.size() && length < 3 && isDigit(text[length]))
            ++length;
        if (length == 0 || (length > 1 && text.front() == '0'))
            return false;
        int value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value = value * 10 + (text[i] - '0');
        if (value > 255)
            return false;
        text.remove_prefix(length);
    }
    return text.empty();
}

bool isH16(std::string_view text)
{
    return !text.empty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), isHexDigit);
}

// Groups of h16 separated by ":", the last of which may be an IPv4 address when `mayEndInIpv4`.
// Adds the number of 16-bit pieces to `pieces`.
bool isH16Sequence(std::string_view text, bool mayEndInIpv4, int &pieces)
{
    if (text.empty())
        return true;
    for (;;) {
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        if (colon == std::string_view::npos) {
            if (mayEndInIpv4 && isIpv4Address(group)) {
                pieces += 2;
                return true;
            }
            ++pieces;
            return isH16(group);
        }
        if (!isH16(group))
            return false;
        ++pieces;
        text.remove_prefix(colon + 1);
    }
}

// Eight 16-bit pieces, or fewer with one "::" standing for the rest; the last two may be
// written as an IPv4 address.
bool isIpv6Address(std::string_view text)
{
    const std::size_t gap = text.find("::");
    int pieces = 0;
    if (gap == std::string_view::npos)
        return isH16Sequence(text, true, pieces) && pieces == 8;
    const std::string_view before = text.substr(0, gap);
    const std::string_view after = text.substr(gap + 2);
    return isH16Sequence(before, false, pieces) && isH16Sequence(after, true, pieces) &&
           pieces <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIpvFuture(std::string_view text)
{
    if (text.size() < 4 || (text.front() != 'v' && text.front() != 'V'))
        return false;
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == text.size())
        return false;
    const std::string_view version = text.substr(1, dot - 1);
    const std::string_view rest = text.substr(dot + 1);
    return std::all_of(version.begin(), version.end(), isHexDigit) &&
           std::all_of(rest.begin(), rest.end(),
                       [](char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; });
}

// [ userinfo "@" ] host [ ":" port ]; fills host and port.
bool parseAuthority(std::string_view authority, UriParts &parts)
{
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
        if (!allowed(authority.substr(0, at), ":"))
            return false;
        authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = 0;
    if (!authority.empty() && authority.front() == '[') {
        hostEnd = authority.find(']');
        if (hostEnd == std::string_view::npos)
            return false;
        const std::string_view literal = authority.substr(1, hostEnd - 1);
        if (!isIpv6Address(literal) && !isIpvFuture(literal))
            return false;
        ++hostEnd;
    } else {
        hostEnd = std::min(authority.find(':'), authority.size());
        if (!allowed(authority.substr(0, hostEnd), ""))
            return false;
    }
    parts.host = authority.substr(0, hostEnd);
    const std::string_view rest = authority.substr(hostEnd);
    if (rest.empty())
        return true;
    if (rest.front() != ':')
        return false;
    parts.port = rest.substr(1);
    return std::all_of(parts.port.begin(), parts.port.end(), isDigit);
}

} // namespace

std::optional<UriParts> parseUri(std::string_view text)
{
    UriParts parts;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isScheme(text.substr(0, colon)))
        return std::nullopt;
    parts.scheme = text.substr(0, colon);
    text.remove_prefix(colon + 1);

    // Query and fragment allow the same characters as a path segment, plus "/" and "?".
    std::string_view path = text;
    const std::size_t fragment = text.find('#');
    if (fragment != std::string_view::npos) {
        if (!allowed(text.substr(fragment + 1), ":@/?"))
            return std::nullopt;
        path = text.substr(0, fragment);
    }
    if (const std::size_t query = path.find('?'); query != std::string_view::npos) {
        if (!allowed(path.substr(query + 1), ":@/?"))
            return std::nullopt;
        path = path.substr(0, query);
    }

    if (path.starts_with("//")) {
        path.remove_prefix(2);
        const std::size_t slash = std::min(path.find('/'), path.size());
        parts.hasAuthority = true;
        if (!parseAuthority(path.substr(0, slash), parts))
            return std::nullopt;
        path.remove_prefix(slash);
    }
    // What is left is path-abempty after an authority; otherwise path-absolute (never "//" at
    // its start, taken above), path-rootless or path-empty. All are segments of pchar.
    if (!allowed(path, ":@/"))
        return std::nullopt;
    return parts;
}
