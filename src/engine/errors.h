// SPDX-License-Identifier: MIT
// What the engine throws when a layer cannot be built.
#pragma once

#include <stdexcept>

// Raised when a layer cannot be built for a reason other than decoding (a font that cannot be
// loaded, a layer too large to draw); what() names the file and the cause.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

