#pragma once

namespace tessmark::identity
{
constexpr const char* productName = "Kelvane";
constexpr const char* vendorName = "Tessmark";
constexpr const char* versionString = "1.5.1";
/** Four-character codes; the plug-in code also names the settings file's root tag. */
constexpr const char* manufacturerCode = "Tsmk";
constexpr const char* pluginCode = "Kelv";
constexpr const char* programName = "Default";
} // namespace tessmark::identity
