/*
 * Builds a ZIP archive in memory, letting an entry override its CRC and declared size so that
 * headers can disagree with the data. Each entry adds a local header, name and data to one string
 * and a matching directory record to another. The two are then joined and closed by the end
 * record, which tells where the directory starts.
 */
#include "support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace orvane::test {

namespace {

void put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 comes out as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string rawDeflate(const std::string& data)
{
    // The negative window size asks zlib for raw deflate, since ZIP data carries no zlib header or
    // trailer.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so one Z_FINISH call can complete the stream; the
    // excess is cut off afterwards.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

} // namespace

std::string buildZip(const std::vector<ZipEntry>& entries)
{
    std::string body;
    std::string directory;
    for (const ZipEntry& e : entries) {
        const std::string stored = e.deflate ? rawDeflate(e.data) : e.data;
        // The CRC covers the uncompressed data even when the entry is deflated.
        const std::uint32_t crc = e.crc.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        const auto declared = static_cast<std::uint32_t>(e.declaredSize.value_or(e.data.size()));
        const std::uint32_t method = e.deflate ? 8 : 0;
        // Taken before the header is appended, as the directory must point at its start. After a
        // first entry with a 1-byte name and 3 stored bytes, the next offset is 30 + 1 + 3 = 34.
        const auto offset = static_cast<std::uint32_t>(body.size());
        const auto nameLength = static_cast<std::uint32_t>(e.name.size());

        put32(body, 0x04034b50);
        put16(body, 20);     // version needed
        put16(body, 0x0800); // names are UTF-8
        put16(body, method);
        put16(body, 0);    // time
        put16(body, 0x21); // date: 1980-01-01
        put32(body, crc);
        put32(body, static_cast<std::uint32_t>(stored.size()));
        put32(body, declared);
        put16(body, nameLength);
        put16(body, 0);
        body += e.name;
        body += stored;

        put32(directory, 0x02014b50);
        // The high byte names the host system and tells readers how to take the external
        // attributes below.
        put16(directory, e.unixMode != 0 ? (3u << 8) | 20 : 20); // made by Unix or MS-DOS
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(stored.size()));
        put32(directory, declared);
        put16(directory, nameLength);
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        // A Unix mode sits in the upper 16 bits: octal 100644, or 0x81A4, becomes 0x81A40000.
        put32(directory, e.unixMode != 0 ? e.unixMode << 16 : e.dosAttributes);
        put32(directory, offset);
        directory += e.name;
    }
    // The end record counts entries in 16 bits, so 65536 would be written as 0.
    if (entries.size() > 0xFFFF)
        throw std::runtime_error("too many entries for a plain ZIP directory");
    std::string out = body + directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, static_cast<std::uint32_t>(body.size()));
    put16(out, 0);
    return out;
}

} // namespace orvane::test
