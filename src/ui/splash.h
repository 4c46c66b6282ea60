// SPDX-License-Identifier: MIT
// The optional start-up image. When none is installed both calls do nothing.
#pragma once

#include <QString>
#include <memory>

namespace splash {

class Service {
public:
    virtual ~Service() = default;
    virtual bool is_showing() const = 0;
    virtual void set_text(const QString& msg) = 0;
    virtual void close() = 0;
};

// Makes `service` the process's start-up image (nullptr: none). Not owned.
void install(Service* service);

// Sets the status text while the image is showing; never fails.
void _splash_text(const QString& msg);
// Closes the image at most once per process, even when the first attempt fails.
void _close_splash();

// The program's own start-up image, drawn at run time; shown at once.
std::unique_ptr<Service> show_startup_image();

} // namespace splash
