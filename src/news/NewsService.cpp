/*
 * Supplies the settings built from the maker's defaults and compares two settings on all four
 * strings, credentials and tag included.
 */
#include "news/NewsService.h"

namespace tessmark
{

NewsServiceSettings NewsServiceSettings::defaults()
{
    return {newsservice::kDefaultAddress, newsservice::kDefaultRequestPath, newsservice::kDefaultCredentials,
            newsservice::kDefaultPluginNewsTag};
}

bool NewsServiceSettings::operator==(const NewsServiceSettings& other) const
{
    return address == other.address && requestPath == other.requestPath && credentials == other.credentials &&
           pluginNewsTag == other.pluginNewsTag;
}

} // namespace tessmark
