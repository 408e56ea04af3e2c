#pragma once
// The topics of the user guide ("help/index.html", each an anchor there) and of the web
// pages the settings may name (section "WebPages"). Every place that opens help uses
// these names, and the guide has an anchor for each guide topic.
#include <array>

namespace HelpTopics {
// Guide topics (PrgAPI::OpenWebHelp kind 0).
inline constexpr const char* kEmptyCollection = "emptycollection";
inline constexpr const char* kSkins = "help-skins";
inline constexpr std::array<const char*, 2> kGuideTopics = {kEmptyCollection, kSkins};
// Web pages (kind 1): where skins can be downloaded.
inline constexpr const char* kDownloadSkins = "download-skins";
}  // namespace HelpTopics
