// SPDX-License-Identifier: MIT
// The engine's settings for the whole process, made once in each entry point before any thread
// renders: libvips started with its untrusted loaders blocked, its cache and thread limits, and
// the pool behind parallel::for_rows. Nothing is changed later, so the preview and a batch never
// fight over them. Free of libvips headers: the window's entry point makes one.
#pragma once

namespace engine {

struct Limits {
    int job_threads = 1;      // batch jobs at once
    int pipeline_threads = 1; // libvips' workers per pipeline (VIPS_CONCURRENCY, when set, wins)
    int kernel_threads = 1;   // the pool of our own pixel loops, the calling thread included

    // Jobs: min(4, cores), enough to use the cores without many full-size images in memory at
    // once. The jobs' libvips workers together about match the cores; our own loops share one
    // pool as wide as the machine.
    static Limits for_machine(int logical_processors);
};

class Context {
public:
    // Throws std::runtime_error when libvips cannot be started, std::logic_error when a context
    // was made before in this process.
    explicit Context(const Limits& limits);
    // Limits::for_machine of this machine.
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The limits of this process's context; Limits::for_machine before one exists.
    static Limits limits();
};

} // namespace engine
