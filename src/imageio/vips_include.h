// SPDX-License-Identifier: MIT
// libvips' C++ API for headers that Qt code also includes: GLib's headers use `signals` as a
// member name, which Qt defines as a keyword macro.
#pragma once

#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")
