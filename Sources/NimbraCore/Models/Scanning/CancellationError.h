#pragma once

#include <exception>

// Thrown by a blocking operation whose caller requested stop through its std::stop_token. It
// carries nothing: the caller that cancelled already knows why, and drops whatever was under way.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled"; }
};
