// A page (one side of a sheet) that the emulated scanner put in place and sent blocks of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scanner_emulator/TestPattern.h"

namespace scanemu {

struct SentPage {
    PageLayout layout;  // what the scanner meant: kind, size and pattern index
    int connection = 0;
    bool fromFeeder = false;
    bool backSide = false;
    uint8_t compression = 0;                   // the code of the SET WINDOW reply
    unsigned blocksSent = 0;                   // blocks announced by READ
    uint64_t bytesSent = 0;                    // bytes announced by READ
    bool complete = false;                     // the last block was announced
    std::vector<std::vector<uint8_t>> blocks;  // block bytes as sent, when the model records them

    // The page as the scanner meant it, as binary PNM (P4 line art, P5 grey, P6 colour).
    std::string pnm() const { return toPnm(layout); }
};

}  // namespace scanemu
