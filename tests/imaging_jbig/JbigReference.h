// jbigkit as the reference encoder (pbmtojbg) and decoder (jbg_dec_in) of the JBIG1 decoder tests.
#pragma once

#include <string>

#include "imaging_jbig/JbigFeed.h"

namespace jbigtest {

// Encodes with `pbmtojbg <options>`; fails the current test when the encoder fails. The second form
// takes a whole PBM or PGM file.
Bytes Encode(const testpages::Bitmap& page, const std::string& options);
Bytes EncodeFile(const std::string& netpbm, const std::string& options);

// jbigkit's decoding of the whole entity (NEWLEN applied beforehand); `ok` is false when it refuses.
Raster DecodeReference(const Bytes& bie, bool* ok = nullptr);

}  // namespace jbigtest
