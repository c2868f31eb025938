#pragma once

// Images that tlvtool wrote, read back with libpng for their pixels.
#include "mapview/MapRender.h"

#include <png.h>

#include <string>

namespace talvor::test {

// The image as 8-bit RGB; an empty image (0 x 0) when it cannot be read.
inline RgbImage ReadPng(const std::string& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    RgbImage image;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    png.format = PNG_FORMAT_RGB;
    image.Pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) {
        image.Pixels.clear();
        return image;
    }
    image.Width = static_cast<int>(png.width);
    image.Height = static_cast<int>(png.height);
    return image;
}

inline Rgb PixelAt(const RgbImage& image, int x, int y)
{
    const std::uint8_t* p = image.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width)
                                                    + static_cast<std::size_t>(x)) * 3;
    return Rgb {p[0], p[1], p[2]};
}

} // namespace talvor::test
