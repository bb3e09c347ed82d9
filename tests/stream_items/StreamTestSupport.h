// Shared pieces of the stream-item tests: random rasters, netpbm as the reference, and a scripted
// source item that hands out chosen pages in chosen read sizes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "backend/streamimageprocitem.h"
#include "bench/imaging/PnmRaster.h"
#include "test_support/PnmScratch.h"

namespace streamtest {

using Bytes = std::vector<unsigned char>;

inline uint64_t RowBytes(uint64_t width, unsigned bits) {
    return bits == 1 ? (width + 7) / 8 : width * (bits / 8);
}

inline bench::PnmRaster RandomRaster(uint64_t width, uint64_t height, unsigned bits, uint32_t seed) {
    std::mt19937 rng(seed);
    return vrex_test::RandomPnmRaster(width, height, bits, rng);
}

// Padding bits of the last byte of each 1-bit row cleared, so rasters compare pixel for pixel.
inline Bytes ClearPadding(Bytes data, uint64_t width, unsigned bits) {
    if (bits != 1 || width % 8 == 0) return data;
    const uint64_t stride = RowBytes(width, 1);
    const unsigned char keep = static_cast<unsigned char>(0xFF << (8 - width % 8));
    for (uint64_t i = stride - 1; i < data.size(); i += stride) data[i] &= keep;
    return data;
}

class TempDir : public vrex_test::PnmScratchDir {
public:
    TempDir() : PnmScratchDir("stream_items") {}
};

// Runs a netpbm program on `in` without a shell and returns its output raster.
inline bench::PnmRaster Netpbm(const std::vector<std::string>& argv, const bench::PnmRaster& in) {
    TempDir dir;
    bench::PnmRaster out;
    const std::string inPath = dir.path() + "/in.pnm", outPath = dir.path() + "/out.pnm";
    if (dir.path().empty() || !bench::WritePnm(inPath, in)) {
        ADD_FAILURE() << "cannot write " << inPath;
        return out;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(const_cast<char*>(inPath.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << argv[0] << " failed";
        return out;
    }
    std::string error;
    if (!bench::ReadPnm(outPath, out, error)) ADD_FAILURE() << error;
    return out;
}

// A source item over scripted pages. Each read hands out at most the next entry of the read-size
// script (cycled), so tests choose 1 byte, less than a line, more than a block. A page may fail with
// ssError after a given number of bytes.
class ScriptedSource : public SANEBackendVREX::StreamImageProcItem {
public:
    struct Page {
        Bytes data;
        size_t failAfter = SIZE_MAX;  // ssError once this many bytes were handed out
    };

    ScriptedSource(unsigned long width, unsigned long height, unsigned bits, std::vector<Page> pages)
        : width_(width), height_(height), bits_(bits), pages_(std::move(pages)) {}

    void setReadSizes(std::vector<size_t> sizes) { sizes_ = std::move(sizes); }

    unsigned long width() const override { return width_; }
    unsigned long height() const override { return height_; }
    unsigned long bytesPerLine() const override { return RowBytes(width_, bits_); }
    unsigned long bitsPerPixel() const override { return bits_; }
    unsigned long pageNumber() const override { return page_; }

    SANEBackendVREX::StreamStatus startPage() override {
        if (page_ >= pages_.size()) return SANEBackendVREX::ssEnd;
        ++page_;
        pos_ = 0;
        return SANEBackendVREX::ssData;
    }

    SANEBackendVREX::StreamStatus read(unsigned char* buf, size_t max, size_t& len) override {
        len = 0;
        ++reads_;
        maxAsked_ = std::max(maxAsked_, max);
        if (page_ == 0 || page_ > pages_.size()) return SANEBackendVREX::ssError;
        const Page& p = pages_[page_ - 1];
        if (pos_ >= p.failAfter) return SANEBackendVREX::ssError;
        if (pos_ >= p.data.size()) return SANEBackendVREX::ssEnd;
        size_t n = std::min(max, p.data.size() - pos_);
        if (!sizes_.empty()) n = std::min(n, sizes_[reads_ % sizes_.size()]);
        n = std::min(n, p.failAfter - pos_);
        std::memcpy(buf, p.data.data() + pos_, n);
        pos_ += n;
        len = n;
        if (onRead) onRead();
        return SANEBackendVREX::ssData;
    }

    size_t position() const { return pos_; }
    size_t maxAsked() const { return maxAsked_; }
    void resetMaxAsked() { maxAsked_ = 0; }
    std::function<void()> onRead;

private:
    unsigned long width_, height_;
    unsigned bits_;
    std::vector<Page> pages_;
    std::vector<size_t> sizes_;
    size_t page_ = 0, pos_ = 0, reads_ = 0, maxAsked_ = 0;
};

struct Drained {
    Bytes data;
    SANEBackendVREX::StreamStatus last = SANEBackendVREX::ssData;
    size_t reads = 0;
};

// Reads an item until it answers something other than ssData, `max` bytes a call; a bounded number
// of empty answers in a row counts as a livelock.
inline Drained ReadAll(SANEBackendVREX::StreamImageProcItem& item, size_t max, size_t limitBytes = 1u << 30) {
    Drained d;
    Bytes buf(max ? max : 1);
    int empty = 0;
    while (d.data.size() <= limitBytes) {
        size_t len = 12345678;
        d.last = item.read(buf.data(), max, len);
        ++d.reads;
        if (d.last != SANEBackendVREX::ssData) {
            EXPECT_EQ(len, 0u) << "a final answer carries no data";
            break;
        }
        EXPECT_LE(len, max);
        if (len == 0 && ++empty > 3) {
            ADD_FAILURE() << "read answers data with 0 bytes again and again";
            break;
        }
        if (len) empty = 0;
        d.data.insert(d.data.end(), buf.begin(), buf.begin() + static_cast<long>(len));
    }
    return d;
}

}  // namespace streamtest
