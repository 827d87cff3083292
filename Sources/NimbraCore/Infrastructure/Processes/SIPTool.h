#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <array>
#include <optional>

// The system tools that are run by a fixed path and never looked up along a PATH.
enum class SIPTool { xcrun, codesign, open, osascript, launchctl, pkgutil };

namespace SIPTools {
inline constexpr std::array<SIPTool, 6> allCases = {SIPTool::xcrun,     SIPTool::codesign,  SIPTool::open,
                                                    SIPTool::osascript, SIPTool::launchctl, SIPTool::pkgutil};
}

// The case name.
QString rawValue(SIPTool tool);
// Exactly one of the six case names (case-sensitive); no value for any other text.
std::optional<SIPTool> sipToolFromRawValue(const QString& raw);
// The fixed location of the tool.
FileURL toolURL(SIPTool tool);
