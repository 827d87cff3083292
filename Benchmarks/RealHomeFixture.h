#pragma once

#include "BenchmarkSize.h"
#include "GeneratedTree.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>
#include <string>

// Generates, once, a home shaped like a real desktop's for the whole-scan benchmark: root/home and
// root/tmp, whose caches are in their writers' real formats and hold real blocks (every byte
// written, no holes), as a browser and a desktop leave them:
//   100,000 entries of Firefox's HTTP cache (cache2/entries/<SHA-1>: the body, its chunk hashes,
//            the metadata naming its URL, the metadata's offset), bodies of the sizes pages and
//            their parts have (45 % under 2 KiB, 35 % up to 10 KiB, 16 % up to 40 KiB, 4 % up to
//            128 KiB: about 1 GB, Firefox's own cap), a third of them text (pages, scripts, style
//            sheets), the rest binary (pictures, fonts)
//   5,800 thumbnails (4,800 normal, 1,000 large) as the desktop's thumbnail factory writes them:
//            PNG pictures with their Thumb::URI, named after its MD5
//   4,000 files of Mesa's shader cache (mesa_shader_cache/<2 hex>/<38 hex>), each beginning with
//            the driver's keys, and its index
//   a few large files in Videos and Downloads (allocated, not written)
// The smallest workload (BenchmarkSize) makes a hundredth of each. A marker file written last
// records the entry count, so a finished tree is reused and a half-made one is made again.
class RealHomeFixture : public GeneratedTree {
public:
    static std::int64_t ensure(const std::string& root) { return GeneratedTree::ensure<RealHomeFixture>(root, ".real-home-v1"); }

private:
    friend class GeneratedTree;
    explicit RealHomeFixture(std::string root) : GeneratedTree(0x2545f4914f6cdd1dull), root_(std::move(root)), home_(root_ + "/home") {}

    void generate()
    {
        const int scale = BenchmarkSize::either(1, 100);
        folders(root_ + "/tmp");
        const std::string cache2 = home_ + "/.cache/mozilla/firefox/k7x2m9qa.default-esr/cache2";
        folders(cache2 + "/entries");
        folders(cache2 + "/doomed");
        for (int i = 0; i < 100000 / scale; ++i) {
            const std::string key = "O^partitionKey=%28https%2Cexample.org%29,a,:https://www.example" + std::to_string(i % 97)
                + ".org/assets/part" + std::to_string(i) + ".js";
            written(cache2 + "/entries/" + sha1Hex(key, true), geckoEntry(i, key));
        }
        for (int i = 0; i < 5800 / scale; ++i)
            thumbnail(i, i < 4800 / scale ? "normal" : "large");
        const std::string mesa = home_ + "/.cache/mesa_shader_cache";
        folders(mesa);
        written(mesa + "/index", std::string(8 + 65536 * 20, '\0'));
        for (int i = 0; i < 4000 / scale; ++i) {
            const std::string hash = sha1Hex("shader " + std::to_string(i), false);
            folders(mesa + "/" + hash.substr(0, 2));
            written(mesa + "/" + hash.substr(0, 2) + "/" + hash.substr(2), shaderFile(i));
        }
        folders(home_ + "/Videos");
        folders(home_ + "/Downloads");
        for (int i = 0; i < 3; ++i)
            allocated(home_ + "/Videos/holiday-" + std::to_string(i) + ".mkv", (std::int64_t(180) << 20) / scale + i * 4096);
        allocated(home_ + "/Downloads/debian-12-netinst.iso", (std::int64_t(630) << 20) / scale);
    }

    // --- Formats ------------------------------------------------------------------------------

    // The entry's name is the SHA-1 of its key, as Firefox names it.
    std::string geckoEntry(int i, const std::string& key)
    {
        const std::string body = bodyOf(i, bodySize());
        std::string entry = body;
        bigEndian(entry, std::uint32_t(next()));
        for (std::size_t chunk = 0; chunk * 262144 < body.size(); ++chunk)
            entry += std::string(2, char(i));
        for (const std::uint32_t field : {4u, 1u, 0x6b22e34au, 0x6b22e34au, 0x4a43c8a6u, 0x6b22e34au})
            bigEndian(entry, field);
        bigEndian(entry, std::uint32_t(key.size()));
        bigEndian(entry, 0);
        entry += key + std::string(1, '\0');
        entry += "request-method" + std::string(1, '\0') + "GET" + std::string(1, '\0') + "response-head" + std::string(1, '\0')
            + "HTTP/2 200 \r\ncontent-type: application/javascript\r\ncache-control: max-age=31536000\r\n" + std::string(1, '\0')
            + "net-response-time-onstart" + std::string(1, '\0') + "42" + std::string(1, '\0');
        bigEndian(entry, std::uint32_t(body.size()));
        return entry;
    }

    void thumbnail(int i, const std::string& size)
    {
        const std::string uri = "file://" + home_ + "/Pictures/" + std::to_string(2012 + i % 12) + "/IMG_" + std::to_string(i) + ".jpg";
        std::string png("\x89PNG\r\n\x1a\n", 8);
        chunk(png, "IHDR", std::string("\0\0\0\x80\0\0\0\x60\x08\x06\0\0\0", 13));
        chunk(png, "tEXt", "Thumb::URI" + std::string(1, '\0') + uri);
        chunk(png, "tEXt", "Thumb::MTime" + std::string(1, '\0') + "1700000000");
        chunk(png, "tEXt", "Software" + std::string(1, '\0') + "GNOME::ThumbnailFactory");
        chunk(png, "IDAT", binary(size == "normal" ? 6000 + next() % 20000 : 20000 + next() % 60000));
        chunk(png, "IEND", "");
        const std::string folder = home_ + "/.cache/thumbnails/" + size;
        folders(folder);
        const QByteArray md5 = QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
        written(folder + "/" + md5.toStdString() + ".png", png);
    }

    std::string shaderFile(int)
    {
        return std::string("\x01", 1) + "43760e39d1094e7cd03a2664cd1cdf32450a7572" + std::string(1, '\0') + "llvmpipe"
            + std::string("\0\x08\0\0\0\0", 6) + binary(500 + next() % 7500);
    }

    // What a page's part holds: a third text (a page, a script, a style sheet), the rest binary.
    std::string bodyOf(int i, std::size_t size)
    {
        if (i % 3 != 0)
            return binary(size);
        static const std::string text = "import { Buffer } from 'node:buffer';\nexport function part(x) {\n  return x + 1;\n}\n";
        std::string body;
        while (body.size() < size)
            body += text;
        body.resize(size);
        return body;
    }

    // 45 % of 200 B to 2 KiB, 35 % up to 10 KiB, 16 % up to 40 KiB, 4 % up to 128 KiB.
    std::size_t bodySize()
    {
        const std::uint64_t r = next() % 100;
        const std::uint64_t within = next();
        if (r < 45)
            return 200 + within % 1848;
        if (r < 80)
            return 2048 + within % 8192;
        if (r < 96)
            return 10240 + within % 30720;
        return 40960 + within % 90112;
    }

    std::string binary(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; i += 8) {
            const std::uint64_t r = next();
            for (std::size_t b = 0; b < 8 && i + b < size; ++b)
                bytes[i + b] = char(r >> (8 * b));
        }
        return bytes;
    }

    static void bigEndian(std::string& bytes, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(char((value >> shift) & 0xff));
    }

    static void chunk(std::string& png, const std::string& type, const std::string& data)
    {
        bigEndian(png, std::uint32_t(data.size()));
        png += type + data;
        bigEndian(png, 0);
    }

    static std::string sha1Hex(const std::string& text, bool upper)
    {
        const QByteArray hex = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha1).toHex();
        return (upper ? hex.toUpper() : hex).toStdString();
    }

    std::string root_;
    std::string home_;
};
