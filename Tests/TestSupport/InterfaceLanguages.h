#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

// The two interface languages under short names, for tests that check texts in both.
inline constexpr AppLanguage en = AppLanguage::english;
inline constexpr AppLanguage vi = AppLanguage::vietnamese;
