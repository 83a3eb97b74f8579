// Boost.URL's own sources, compiled here once, so that the library is used from its headers
// alone.
#include <boost/url/src.hpp>
