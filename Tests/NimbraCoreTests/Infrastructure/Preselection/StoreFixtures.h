#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files of the caches programs keep in formats of their own, made as those programs write them
// (Firefox ESR, Chromium, Epiphany's WebKitGTK, a Qt program's QNetworkDiskCache, Mesa's llvmpipe,
// fc-cache and the desktop's thumbnail factory were run here to see them), small enough for a test.
namespace StoreFixtures {

inline void appendBigEndian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(char((value >> shift) & 0xff));
}

inline void appendLittleEndian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char((value >> shift) & 0xff));
}

// A Gecko cache2 entry: the body, the hashes of the metadata and of each 256 KiB chunk, the
// metadata (version, counts and times, the key that names the URL, the response's elements), and
// the offset of the metadata in its last four bytes.
inline std::string geckoEntry(const std::string& body, const std::string& url)
{
    std::string entry = body;
    appendBigEndian(entry, 0x55c7912f);
    for (std::size_t chunk = 0; chunk * 262144 < body.size(); ++chunk)
        entry += std::string("\x5f\x5c", 2);
    const std::string key = "O^partitionKey=%28http%2C127.0.0.1%29,:" + url;
    for (const std::uint32_t field : {4u, 2u, 0x6b22e34au, 0x6b22e34au, 0x4a43c8a6u, 0x6b22e34au})
        appendBigEndian(entry, field);
    appendBigEndian(entry, std::uint32_t(key.size()));
    appendBigEndian(entry, 0);
    entry += key + std::string(1, '\0');
    entry += std::string("request-method\0GET\0response-head\0HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n\0", 78);
    appendBigEndian(entry, std::uint32_t(body.size()));
    return entry;
}

inline const std::string chromiumMagic("\x30\x5c\x72\xa7\x1b\x6d\xfb\xfc", 8);

// An entry of Chromium's simple cache (<16 hex digits>_0): its header and key, then the body.
inline std::string chromiumEntry(const std::string& url, const std::string& body)
{
    const std::string key = "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url;
    std::string entry = chromiumMagic;
    appendLittleEndian(entry, 5);
    appendLittleEndian(entry, std::uint32_t(key.size()));
    appendLittleEndian(entry, 0x9a9ad30d);
    appendLittleEndian(entry, 0);
    return entry + key + body;
}

// The index beside the entries.
inline std::string chromiumIndex()
{
    std::string index = chromiumMagic;
    appendLittleEndian(index, 9);
    return index + std::string(12, '\0');
}

inline std::string hexBytes(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// A record of WebKit's network cache, "Version <version>/Records/<partition>/<type>/<name>".
inline std::string webKitRecord(std::uint32_t version, const std::string& type, const std::string& url,
                                const std::string& name, const std::string& partition, const std::string& body)
{
    std::string record;
    appendLittleEndian(record, version);
    appendLittleEndian(record, 0);
    record.push_back('\x01');
    appendLittleEndian(record, std::uint32_t(type.size()));
    record += '\x01' + type;
    appendLittleEndian(record, std::uint32_t(url.size()));
    record += '\x01' + url + std::string("\xff\xff\xff\xff", 4) + hexBytes(name) + hexBytes(partition);
    return record + body;
}

// A file of Qt's network disk cache in "data<version>/<letter>/".
inline std::string qtCacheFile(std::uint32_t version, const std::string& url, const std::string& body)
{
    std::string file;
    appendBigEndian(file, 0xe8);
    appendBigEndian(file, version);
    appendBigEndian(file, 0x14);
    appendBigEndian(file, std::uint32_t(url.size()));
    return file + url + std::string("\x80\0\0\0\0\0\0\0", 8) + body;
}

// A file of Mesa's shader cache: the driver's keys (version, build id, driver), then the shader.
inline std::string mesaCacheFile(const std::string& shader, const std::string& driver = "llvmpipe")
{
    return std::string("\x01", 1) + "43760e39d1094e7cd03a2664cd1cdf32450a7572" + std::string(1, '\0') + driver
        + std::string("\0\x08\0\0\0\0", 6) + shader;
}

// A Fontconfig cache for "<hash>-le64.cache-<version>".
inline std::string fontconfigCache(std::uint32_t version)
{
    std::string cache;
    appendLittleEndian(cache, 0xfc02fc04);
    appendLittleEndian(cache, version);
    return cache + std::string(56, '\0');
}

inline void appendPngChunk(std::string& png, const std::string& type, const std::string& data)
{
    appendBigEndian(png, std::uint32_t(data.size()));
    png += type + data;
    appendBigEndian(png, 0); // checksum: not read
}

// A thumbnail of `uri` as the desktop's thumbnail factory writes it; its name is thumbnailName(uri).
inline std::string thumbnail(const std::string& uri)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", std::string("\0\0\0\x80\0\0\0\x80\x08\x02\0\0\0", 13));
    appendPngChunk(png, "tEXt", "Thumb::URI" + std::string(1, '\0') + uri);
    appendPngChunk(png, "tEXt", "Thumb::MTime" + std::string(1, '\0') + "1797448514");
    appendPngChunk(png, "IDAT", std::string("\x78\x9c\x01\x02\x00\xfd\xff", 7));
    appendPngChunk(png, "IEND", "");
    return png;
}

inline std::string thumbnailName(const std::string& uri)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString() + ".png";
}

inline void appendVarint(std::string& bytes, std::uint64_t value)
{
    std::string reversed;
    reversed.push_back(char(value & 0x7f));
    for (value >>= 7; value != 0; value >>= 7)
        reversed.push_back(char(0x80 | (value & 0x7f)));
    bytes.append(reversed.rbegin(), reversed.rend());
}

// The first page of an SQLite database (4096 bytes) whose schema creates these tables, as SQLite
// writes it; `log` marks it as one in write-ahead-log mode.
inline std::string sqliteDatabase(const std::vector<std::string>& tables, bool log = false)
{
    constexpr std::size_t pageSize = 4096;
    std::string page(pageSize, '\0');
    page.replace(0, 16, std::string("SQLite format 3\0", 16));
    page[16] = char(pageSize >> 8);
    page[17] = char(pageSize & 0xff);
    page[18] = page[19] = log ? 2 : 1;
    page[21] = 64;
    page[22] = page[23] = 32;
    page[31] = 1; // one page
    page[47] = 4; // schema format
    page[59] = 1; // UTF-8
    std::size_t contentStart = pageSize;
    std::vector<std::size_t> cells;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string sql = "CREATE TABLE " + tables[i] + " (id INTEGER PRIMARY KEY, value TEXT)";
        const std::string values[] = {"table", tables[i], tables[i]};
        std::string header;
        for (const std::string& value : values)
            appendVarint(header, 13 + 2 * value.size());
        appendVarint(header, 1); // the root page, one byte
        appendVarint(header, 13 + 2 * sql.size());
        std::string record;
        appendVarint(record, header.size() + 1);
        record += header;
        for (const std::string& value : values)
            record += value;
        record.push_back(char(2 + i));
        record += sql;
        std::string cell;
        appendVarint(cell, record.size());
        appendVarint(cell, i + 1);
        cell += record;
        contentStart -= cell.size();
        page.replace(contentStart, cell.size(), cell);
        cells.push_back(contentStart);
    }
    page[100] = 0x0d;
    page[103] = char(cells.size() >> 8);
    page[104] = char(cells.size() & 0xff);
    page[105] = char(contentStart >> 8);
    page[106] = char(contentStart & 0xff);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        page[108 + 2 * i] = char(cells[i] >> 8);
        page[109 + 2 * i] = char(cells[i] & 0xff);
    }
    return page;
}

// A write-ahead log holding one frame: the database's first page as `page` gives it.
inline std::string sqliteLog(const std::string& page)
{
    std::string log;
    for (const std::uint32_t field : {0x377f0682u, 3007000u, std::uint32_t(page.size()), 0u, 0x1a2b3c4du, 0x5e6f7a8bu, 0u, 0u})
        appendBigEndian(log, field);
    for (const std::uint32_t field : {1u, 1u, 0x1a2b3c4du, 0x5e6f7a8bu, 0u, 0u})
        appendBigEndian(log, field);
    return log + page;
}

} // namespace StoreFixtures
