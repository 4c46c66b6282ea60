// SPDX-License-Identifier: MIT
// Tells a failure to read a source's pixels apart from the other failures of a pipeline that
// pulls them (drawing, encoding, writing), which libvips reports alike.
#pragma once

#include "imageio/vips_include.h"

#include <atomic>
#include <memory>

class SourceTap {
public:
    // `source` unchanged, passed through a step that notes here when its pixels cannot be made.
    // The tap may die before the image: the note is shared with the pipeline.
    vips::VImage wrap(const vips::VImage& source);
    bool failed() const noexcept { return _failed->load(); }

private:
    std::shared_ptr<std::atomic_bool> _failed = std::make_shared<std::atomic_bool>(false);
};
