/*
 * Encodes an RGB image as an 8-bit PNG with libpng and writes it to an open descriptor, which
 * stays open for the caller. WritePng sets up libpng with a PngOutput that the callbacks share,
 * and WriteImage sends the header, the rows and the end. A failure on the way jumps out of libpng
 * back into WriteImage, whose false result WritePng turns into a FileError after freeing libpng's
 * structures.
 */
#include "mapview/PngWriter.h"

#include "safefile/FileError.h"

#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace talvor {

namespace {

// What libpng's callbacks leave for the caller. libpng reports errors by
// longjmp, so the callbacks and WriteImage hold nothing with a destructor.
struct PngOutput {
    int Fd;
    int Error;         // errno of a failed write, or 0
    char Message[256]; // libpng's own message otherwise
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::strncpy(out->Message, message, sizeof out->Message - 1);
    // strncpy leaves no terminator when the message fills the space.
    out->Message[sizeof out->Message - 1] = '\0';
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep data, std::size_t size)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped; a call
        // that a signal interrupted is tried again.
        const ssize_t n = ::write(out->Fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kept before png_error, as later calls may change errno.
            out->Error = errno;
            png_error(png, "write failed");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Given because libpng would otherwise use its own flush, which expects a stdio FILE; WriteBytes
// holds nothing back.
void FlushNothing(png_structp) {}

// True when the whole image was written.
bool WriteImage(png_structp png, png_infop info, const RgbImage& image, PngPacking packing)
{
    // Gives 0 at first and 1 when OnError jumps here from a libpng call below.
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (packing == PngPacking::Fast) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_strategy(png, Z_RLE);
        png_set_compression_level(png, 1);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.Width) * 3;
    for (int y = 0; y < image.Height; ++y)
        png_write_row(png, image.Pixels.data() + static_cast<std::size_t>(y) * stride);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

PngPacking PngPackingFor(int cellPixels)
{
    return cellPixels == 1 ? PngPacking::Fast : PngPacking::Small;
}

void WritePng(int fd, const std::string& path, const RgbImage& image, PngPacking packing)
{
    PngOutput out {fd, 0, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        throw FileError("Cannot write \"" + path + "\": not enough memory for the PNG writer");
    }
    png_set_write_fn(png, &out, WriteBytes, FlushNothing);
    const bool written = WriteImage(png, info, image, packing);
    png_destroy_write_struct(&png, &info);
    if (written)
        return;
    // Tested first, as libpng's message then says only "write failed".
    if (out.Error)
        throw FileError(SystemErrorText("Cannot write", path, out.Error), path, out.Error);
    throw FileError("Cannot write \"" + path + "\": " + out.Message);
}

} // namespace talvor
