// Turns the back pages of a long-edge duplex job by 180 degrees: an even page is spooled whole to a
// temporary file and served from its end backwards, each block rotated; odd pages pass through.
#pragma once

#include <cstdint>
#include <string>

#include "backend/streamimageprocitem.h"

namespace SANEBackendVREX {

class Turner : public StreamImageProcItem {
public:
    explicit Turner(StreamImageProcItem* source);
    ~Turner() override;

    StreamStatus startPage() override;
    // A buffer smaller than a line gets part of one turned line; the rest follows.
    StreamStatus read(unsigned char* buf, size_t max, size_t& len) override;

    // Spools the source's current page into a new temporary file, open for reading at its end.
    bool createPageFile();
    void removePageFile();

private:
    // The spooled page, written and read through the descriptor mkstemp returned. The file has no
    // name from the moment it is open, so nothing is left behind by a crash or a cancel.
    struct PageFile {
        int fd = -1;
        uint64_t size = 0;  // bytes served: whole lines
        uint64_t pos = 0;   // read position; the next block ends here
        bool is_open() const { return fd >= 0; }
        void close();
    };

    // The geometry of the lines this item receives; false when they cannot be turned.
    bool lineGeometry(uint64_t& bytesPerLine, uint64_t& pixels, unsigned& bits) const;
    bool readBlock(uint64_t offset, uint64_t bytes);
    // Drops the spooled page; `result` answers every read until the next page.
    StreamStatus endPage(StreamStatus result);

    uint64_t m_blockSize = 0;
    unsigned char* m_spool = nullptr;
    PageFile m_pageFile;
    std::string m_pageFileName;

    // The even page has been served to its end, or its spooling failed: the answer until the next page.
    bool m_pageDone = false;
    StreamStatus m_pageResult = ssEnd;
    // One turned line kept for callers whose buffer is smaller than a line.
    PendingLine m_pending;
};

}  // namespace SANEBackendVREX
