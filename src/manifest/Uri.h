#pragma once

#include <optional>
#include <string_view>

// The parts of an absolute URI that the manifest check needs, exactly as written (never
// lower-cased or decoded), as views into the parsed text.
struct UriParts {
    std::string_view scheme;
    bool hasAuthority = false;
    std::string_view host; // a reg-name, an IPv4 address, or an IP literal with its brackets
    std::string_view port; // digits only, possibly empty
};

// Parses `text` by RFC 3986's `URI` rule (scheme ":" hier-part ["?" query] ["#" fragment]).
// Anything the grammar does not produce, such as a space, a non-ASCII byte, a bad
// percent-escape or a port that is not digits, is none.
std::optional<UriParts> parseUri(std::string_view text);
