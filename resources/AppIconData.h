#pragma once

// PNG-encoded application icon images embedded into the executable.
// The definitions are generated at configure time by
// fretlane_embed_icons() (resources/EmbedIcons.cmake) from the
// resources/fretlane-<size>.png files.

#include <cstddef>

struct AppIconImage {
    int size;                  // width and height in pixels
    const unsigned char* data; // PNG file contents
    std::size_t length;        // number of bytes in data
};

// Ordered largest first: 128, 48, 32, 24, 16.
extern const AppIconImage kAppIconImages[];
extern const std::size_t kAppIconImageCount;
