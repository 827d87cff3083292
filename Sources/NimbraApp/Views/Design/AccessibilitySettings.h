#pragma once

// The desktop's accessibility preferences that every design-system surface honours. All off by
// default: a desktop that says nothing gets the full look.
struct AccessibilitySettings {
    bool reduceMotion = false;       // animated changes happen at once
    bool reduceTransparency = false; // translucent layers become opaque
    bool increaseContrast = false;   // strong borders, wider where the design says so

    friend bool operator==(const AccessibilitySettings&, const AccessibilitySettings&) = default;
};
