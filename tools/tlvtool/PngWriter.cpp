/*
 * Writes an image as an 8-bit RGB PNG, one row at a time, so that the compressed data is never
 * held whole. WritePng sends the signature, the header and the compressed rows through PngFile,
 * which frames each chunk with its length and checksum. Any failure is thrown, and PngFile's
 * destructor then closes and removes the unfinished file. Close must therefore come last: it is
 * what makes the file stay.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace talvor {

namespace {

class PngFile {
public:
    // When opening fails the constructor throws, so the destructor does not run and nothing is
    // removed.
    explicit PngFile(const std::string& path) : Path(path), File(std::fopen(path.c_str(), "wb"))
    {
        if (!File)
            Fail("Cannot write");
    }
    ~PngFile()
    {
        // Still set only if Close was not reached, which means that writing was cut short.
        if (File) {
            std::fclose(File);
            std::remove(Path.c_str()); // never leave a partial image
        }
    }
    void Bytes(const void* data, std::size_t size)
    {
        if (size && std::fwrite(data, 1, size, File) != size)
            Fail("Cannot write");
    }
    // PNG stores numbers with the high byte first: 800, or 0x320, becomes the bytes 0, 0, 3, 32.
    void Be32(std::uint32_t v)
    {
        const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        Bytes(b, 4);
    }
    // The length counts the data alone, while the checksum covers the type and the data.
    void Chunk(const char* type, const unsigned char* data, std::size_t size)
    {
        Be32(static_cast<std::uint32_t>(size));
        Bytes(type, 4);
        Bytes(data, size);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (size) // crc32() with no data restarts the sum
            crc = crc32(crc, data, static_cast<uInt>(size));
        Be32(static_cast<std::uint32_t>(crc));
    }
    void Close()
    {
        // fclose writes out what is still buffered, so a full disk may show only here. File is
        // cleared whatever the result, so that the destructor does not close it again.
        const int failed = std::fclose(File);
        File = nullptr;
        if (failed != 0) {
            std::remove(Path.c_str());
            Fail("Cannot write");
        }
    }

private:
    [[noreturn]] void Fail(const char* what)
    {
        throw std::runtime_error(std::string(what) + " \"" + Path + "\": " + std::strerror(errno));
    }
    std::string Path;
    FILE* File;
};

} // namespace

void WritePng(const std::string& path, const RgbImage& image)
{
    PngFile file(path);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file.Bytes(signature, 8);
    // The last three bytes stay 0: the standard compression and filter methods, and no
    // interlacing.
    unsigned char header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(image.Width >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(image.Height >> (24 - 8 * i));
    }
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    file.Chunk("IHDR", header, sizeof header);

    // Rows, each with filter byte 0, through one deflate stream in IDAT chunks.
    z_stream zs {};
    if (deflateInit(&zs, 6) != Z_OK)
        throw std::runtime_error("Cannot compress the image");
    // Frees the compressor's memory also when a write throws.
    std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&zs, [](z_stream* s) { deflateEnd(s); });
    std::vector<unsigned char> out(1u << 20);
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width) * 3 + 1);
    // Runs the compressor until it leaves room in the output buffer. A full buffer may mean that
    // more is waiting, so it goes round again; each part becomes an IDAT chunk of at most 1 MiB.
    auto pump = [&](int flush) {
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, flush);
            const std::size_t produced = out.size() - zs.avail_out;
            if (produced)
                file.Chunk("IDAT", out.data(), produced);
        } while (zs.avail_out == 0);
    };
    for (int y = 0; y < image.Height; ++y) {
        row[0] = 0;
        // Widened before multiplying, so that the offset into a large image does not overflow an
        // int.
        std::memcpy(row.data() + 1, image.Pixels.data() + static_cast<std::size_t>(y) * image.Width * 3, row.size() - 1);
        zs.next_in = row.data();
        zs.avail_in = static_cast<uInt>(row.size());
        pump(Z_NO_FLUSH);
    }
    // The rows so far may still sit inside the compressor; this brings out the rest and ends the
    // stream.
    pump(Z_FINISH);
    file.Chunk("IEND", nullptr, 0);
    file.Close();
}

} // namespace talvor
