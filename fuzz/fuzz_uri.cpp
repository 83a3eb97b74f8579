// The installer's own URI parser against Boost.URL 1.81 on arbitrary text: both must agree on
// whether it parses and, when it does, on its scheme, whether it has an authority, and its host
// as written.

#include "manifest/Uri.h"

// Boost.URL's sources compiled into this target; Boost 1.81 and 1.82 allow that (CMake checks).
#include <boost/url/parse.hpp>
#include <boost/url/src.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void disagree(std::string_view text, const char *what)
{
    std::fprintf(stderr, "disagreement on %s for \"%.*s\"\n", what, int(text.size()), text.data());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<UriParts> ours = parseUri(text);
    const auto theirs = boost::urls::parse_uri(text);
    // Boost.URL 1.81 stops an IPv4 host early: "https://1.2.3.4x/" is read as the host
    // "1.2.3.4" and the path "x/", where RFC 3986 has the reg-name "1.2.3.4x". No telling what
    // it would have said: abstain.
    if (theirs && theirs->host_type() == boost::urls::host_type::ipv4 &&
        !theirs->encoded_path().empty() && !theirs->encoded_path().starts_with('/'))
        return 0;
    // It takes the "v" of an IPvFuture literal in lower case only; RFC 3986's literals match
    // either case ("[V7.x]" is a URI host). Abstain there too.
    if (ours && ours->host.starts_with("[V"))
        return 0;
    // It also reads "https://host:abc/" as an empty port and the path "abc/": RFC 3986 has no
    // such URI, so that reading counts as a refusal.
    const bool theirsParses =
        theirs && (!theirs->has_authority() ||
                   (allDigits(theirs->port()) &&
                    (theirs->encoded_path().empty() || theirs->encoded_path().starts_with('/'))));
    if (ours.has_value() != theirsParses)
        disagree(text, ours ? "parsing (ours parses)" : "parsing (Boost.URL parses)");
    if (!ours)
        return 0;
    if (ours->scheme != theirs->scheme())
        disagree(text, "scheme");
    if (ours->hasAuthority != theirs->has_authority())
        disagree(text, "authority");
    if (ours->hasAuthority && ours->host != std::string_view(theirs->encoded_host()))
        disagree(text, "host");
    return 0;
}
