// Streams the decoder must refuse with a plain 0, and hand-built damage it must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "JpegReference.h"
#include "imaging/JFIFDecoder.h"

namespace jpegtest {
namespace {

using Bytes = std::vector<uint8_t>;

// Frames a payload as a marker segment. The length field is big-endian and counts itself but not
// the marker: 65 payload bytes give 67, stored as 0x00 0x43. The payload starts at index 4, which
// is why the damage cases below patch bytes from there on.
Bytes Segment(uint8_t marker, const Bytes& payload) {
    Bytes s(4 + payload.size());
    s[0] = 0xFF;
    s[1] = marker;
    s[2] = uint8_t((payload.size() + 2) >> 8);
    s[3] = uint8_t(payload.size() + 2);
    std::copy(payload.begin(), payload.end(), s.begin() + 4);
    return s;
}

// Builds the body of a DHT segment: the class and id byte, sixteen counts by code length, then the
// symbols. The codes themselves are implied by the order, so the list has to run from short to
// long, with lengths 1 to 16. {1, 0x00}, {2, 0xF1} gives the counts 1, 1, 0... and the codes "0"
// and "10".
Bytes Table(uint8_t classId, const std::vector<std::pair<int, uint8_t>>& codes) {  // (length, symbol)
    Bytes bits(16, 0), values;
    for (const auto& [length, symbol] : codes) {
        ++bits[size_t(length - 1)];
        values.push_back(symbol);
    }
    Bytes t(1 + bits.size() + values.size());
    t[0] = classId;
    std::copy(values.begin(), values.end(), std::copy(bits.begin(), bits.end(), t.begin() + 1));
    return t;
}

// A grey 8x8 stream, built by hand: DC code "0" = size 0; AC codes "0" = end of block, "10" = run 15
// size 1. The all-ones codes stay unassigned.
struct Crafted {
    // Table 0 with 8-bit entries, all 64 of them 1, so coefficients pass unscaled.
    Bytes dqt = Segment(0xDB, [] {
        Bytes p{0x00};
        p.resize(65, 1);
        return p;
    }());
    // Within the segment the precision is at index 4, the height at 5 and 6, the width at 7 and 8,
    // the sampling factors at 11 and the quantisation table id last.
    Bytes sof = Segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    Bytes dht = Segment(0xC4, [] {
        Bytes p = Table(0x00, {{1, 0x00}});
        Bytes ac = Table(0x10, {{1, 0x00}, {2, 0xF1}});
        p.insert(p.end(), ac.begin(), ac.end());
        return p;
    }());
    // Index 6 of the segment holds the table ids, DC in the high half and AC in the low half.
    Bytes sos = Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    Bytes entropy{0x00};  // DC size 0, end of block
    bool eoi = true;

    Bytes Build() const {
        Bytes s{0xFF, 0xD8};
        for (const Bytes* part : {&dqt, &sof, &dht, &sos, &entropy})
            s.insert(s.end(), part->begin(), part->end());
        if (eoi) s.insert(s.end(), {0xFF, 0xD9});
        return s;
    }
};

// Makes the size query and the decoding call on one object and returns only the second result. The
// query's answer is dropped, so bufferSize has to hold the image in case the decoder accepts the
// stream after all.
int DecodeInto(const Bytes& stream, size_t bufferSize) {
    ImgLib::CJFIFDecoder decoder;
    Bytes out(bufferSize);
    decoder.Decode(stream.data(), int(stream.size()), nullptr);
    return decoder.Decode(stream.data(), int(stream.size()), out.data());
}

TEST(JFIFDecoderCrafted, HandBuiltStreamDecodes) {
    const Bytes stream = Crafted().Build();
    Bytes out;
    ASSERT_EQ(OurDecode(stream, out), 64);
    EXPECT_EQ(out, Bytes(64, 128));
    // Three runs of 15 zeros with one coefficient each end at position 48: still inside the block.
    Crafted c;
    // Each 101 is the code "10" and the value bit 1, which skips 15 zeros and sets the next
    // coefficient: positions 16, 32 and 48.
    c.entropy = {0x5B, 0x40};  // 0 101 101 101 0
    EXPECT_EQ(OurDecode(c.Build(), out), 64);
}

// EOI inside the scan: the blocks after it decode from zero bits and the stream ends well.
TEST(JFIFDecoderCrafted, EndOfImageInsideTheScanGivesZeroBits) {
    Crafted c;
    c.sof = Segment(0xC0, {8, 0, 8, 0, 48, 1, 1, 0x11, 0});  // six blocks
    // A block takes two zero bits, one for the DC size and one for the end of block, so this byte
    // holds four; the last two blocks come after the EOI.
    c.entropy = {0x00};                                      // blocks 1 to 4
    Bytes out;
    ASSERT_EQ(OurDecode(c.Build(), out), 384);
    EXPECT_EQ(out, Bytes(384, 128));
}

struct DamageCase {
    std::string name;
    void (*damage)(Crafted&);
    bool sizeKnown;  // the size query still succeeds
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

const DamageCase kDamage[] = {
    {"AcRunPastPosition63",
     [](Crafted& c) {
         // The fourth run starts after position 48 and would put its coefficient at 48 + 16 = 64,
         // one past the block.
         c.entropy = {0x5B, 0x68};
     },
     true},  // 0 101 101 101 101
    {"CodeMatchingNothing", [](Crafted& c) { c.entropy = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}; }, true},
    {"HuffmanCountsAbove256",
     [](Crafted& c) {
         Bytes p{0x00};
         Bytes bits(16, 0);
         bits[14] = 2;
         bits[15] = 255;
         p.insert(p.end(), bits.begin(), bits.end());
         // 2 + 255 counts ask for 257 symbols, and all 257 are present, so the segment length
         // agrees with the counts.
         p.resize(p.size() + 257, 0);
         c.dht = Segment(0xC4, p);
     },
     true},
    {"HuffmanValuesPastSegment",
     [](Crafted& c) {
         c.dht = Segment(0xC4, Table(0x00, {{1, 0}, {3, 1}}));
         // Index 5 is the count of one-bit codes. It now says 40, so with the one three-bit code
         // the table claims 41 symbols where two follow.
         c.dht[4 + 1] = 40;
     },
     true},
    {"HuffmanClass2", [](Crafted& c) { c.dht[4] = 0x20; }, true},
    {"HuffmanId2", [](Crafted& c) { c.dht[4] = 0x02; }, true},
    {"QuantisationPrecision16", [](Crafted& c) { c.dqt[4] = 0x10; }, true},
    {"QuantisationId2", [](Crafted& c) { c.dqt[4] = 0x02; }, true},
    {"QuantisationLength70",
     [](Crafted& c) {
         // One id byte and 65 entries: a full table of 64 and one byte left over.
         c.dqt = Segment(0xDB, Bytes(66, 1));
         c.dqt[4] = 0;
     },
     true},
    {"FrameNamesUndefinedQuantisationTable", [](Crafted& c) { c.sof.back() = 1; }, true},
    {"ScanNamesUndefinedAcTable", [](Crafted& c) { c.sos[6] = 0x01; }, true},
    {"ScanNamesTableId2", [](Crafted& c) { c.sos[6] = 0x20; }, true},
    {"ScanOfThreeComponentsInGreyFrame",
     [](Crafted& c) {
         c.sos = Segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
     },
     true},
    {"NoQuantisationTable", [](Crafted& c) { c.dqt.clear(); }, true},
    {"NoHuffmanTable", [](Crafted& c) { c.dht.clear(); }, true},
    {"NoEndOfImage", [](Crafted& c) { c.eoi = false; }, true},
    {"NoScan",
     [](Crafted& c) {
         c.sos.clear();
         c.entropy.clear();
     },
     true},
    {"ScanWithoutData", [](Crafted& c) { c.entropy.clear(); }, true},
    {"Precision12", [](Crafted& c) { c.sof[4] = 12; }, true},
    {"FrameCutShort",
     [](Crafted& c) {
         // Keeps the segment up to the width, 9 of 13 bytes, while its length field still says 11;
         // nothing follows, so the stream ends inside the frame header.
         c.sof.resize(9);
         c.dht.clear();
         c.sos.clear();
         c.entropy.clear();
         c.eoi = false;
     },
     false},
    {"Sampling21", [](Crafted& c) { c.sof[11] = 0x21; }, false},
    {"NoFrame", [](Crafted& c) { c.sof.clear(); }, false},
};

class JFIFDecoderDamage : public ::testing::TestWithParam<DamageCase> {};

// A size query of 64 means the frame header alone was acceptable and the decoding call has to find
// the damage. The 64-byte buffer fits the 8x8 image.
TEST_P(JFIFDecoderDamage, RefusedWithZero) {
    Crafted c;
    GetParam().damage(c);
    const Bytes stream = c.Build();
    ImgLib::CJFIFDecoder decoder;
    EXPECT_EQ(decoder.Decode(stream.data(), int(stream.size()), nullptr), GetParam().sizeKnown ? 64 : 0);
    EXPECT_EQ(DecodeInto(stream, 64), 0);
}

INSTANTIATE_TEST_SUITE_P(Crafted, JFIFDecoderDamage, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(JFIFDecoderRefuse, InvalidCalls) {
    const Bytes stream = Crafted().Build();
    ImgLib::CJFIFDecoder decoder;
    Bytes out(64);
    EXPECT_EQ(decoder.Decode(nullptr, 10, out.data()), 0);
    EXPECT_EQ(decoder.Decode(stream.data(), 0, out.data()), 0);
    EXPECT_EQ(decoder.Decode(stream.data(), 1, nullptr), 0);
    const Bytes noSoi(stream.begin() + 2, stream.end());
    EXPECT_EQ(decoder.Decode(noSoi.data(), int(noSoi.size()), nullptr), 0);
}

// The frame size comes from the device: X x Y x Nf must not wrap, and the image blocks' bound holds.
TEST(JFIFDecoderRefuse, FrameSizeBound) {
    struct Size {
        int width, height;
        int expected;
    };
    const Size sizes[] = {
        {21846, 65535, 0},  // 3 x 65535 x 21846 wraps to 65534 in 32 bits
        {65535, 65535, 0},
        {16384, 16384, 0},  // exactly 256 MiB
        {16384, 16383, 16384 * 16383},
    };
    for (const Size& s : sizes) {
        for (int components : {1, 3}) {
            EncodeOptions o;
            o.sampling = components == 1 ? Sampling::Gray : Sampling::YCbCr444;
            Bytes stream = Encode(MakePicture(8, 8, components), o);
            const size_t sof = FindMarker(stream, 0xC0);
            ASSERT_LT(sof, stream.size());
            // Only the dimensions in the SOF are overwritten, height at offset 5 and width at 7
            // from the marker; the scan still holds 8x8 pixels.
            stream[sof + 5] = uint8_t(s.height >> 8);
            stream[sof + 6] = uint8_t(s.height);
            stream[sof + 7] = uint8_t(s.width >> 8);
            stream[sof + 8] = uint8_t(s.width);
            const int64_t raw = int64_t(s.width) * s.height * components;
            // The product is formed in 64 bits, since 65535 x 65535 x 3 exceeds 32. The bound is
            // exclusive: 16384 x 16383 grey is 268,419,072 and passes, 16384 x 16384 is
            // 268,435,456 and gives 0, and so does 16384 x 16383 in three components.
            const int expected = raw < 0x10000000 ? int(raw) : 0;
            ImgLib::CJFIFDecoder decoder;
            EXPECT_EQ(decoder.Decode(stream.data(), int(stream.size()), nullptr), expected)
                << s.width << "x" << s.height << "x" << components;
            EXPECT_EQ(decoder.GetWidth(), s.width);
            // A small buffer must not be written past: only a refused frame gets one.
            if (expected == 0) {
                EXPECT_EQ(DecodeInto(stream, 64), 0);
            }
        }
    }
}

TEST(JFIFDecoderRefuse, TruncatedStreams) {
    EncodeOptions o;
    o.sampling = Sampling::YCbCr420;
    const Bytes stream = Encode(MakePicture(64, 48, 3), o);
    // Two bytes less removes the EOI, one byte less leaves its lone 0xFF, and 3 bytes are SOI and
    // the first byte of the next marker.
    for (size_t cut : {stream.size() - 2, stream.size() - 1, stream.size() / 2, size_t(200), size_t(3)}) {
        const Bytes part(stream.begin(), stream.begin() + long(cut));
        EXPECT_EQ(DecodeInto(part, 64 * 48 * 3), 0) << "cut at " << cut;
    }
}

// Tables come from the stream being decoded: a second stream without an AC table does not decode
// with the first one's (whose bytes may be gone by then).
TEST(JFIFDecoderRefuse, NoTablesFromAnEarlierStream) {
    const Bytes first = Crafted().Build();
    Crafted c;
    c.dht = Segment(0xC4, Table(0x00, {{1, 0x00}}));
    const Bytes second = c.Build();
    ImgLib::CJFIFDecoder decoder;
    Bytes out(64);
    ASSERT_EQ(decoder.Decode(first.data(), int(first.size()), nullptr), 64);
    ASSERT_EQ(decoder.Decode(first.data(), int(first.size()), out.data()), 64);
    // The second stream has the same 8x8 frame as the first, so the size matches and the missing
    // AC table is what has to stop it.
    EXPECT_EQ(decoder.Decode(second.data(), int(second.size()), out.data()), 0);
}

// The size query accepts a frame; the decoding call with another frame on the same object decodes none.
TEST(JFIFDecoderRefuse, DecodingCallWithAnotherFrame) {
    const Picture picture = MakePicture(16, 16, 1);
    const Bytes a = Encode(picture, EncodeOptions{});
    const Bytes b = Encode(MakePicture(24, 16, 1), EncodeOptions{});
    ImgLib::CJFIFDecoder decoder;
    ASSERT_EQ(decoder.Decode(a.data(), int(a.size()), nullptr), 256);
    Bytes out(24 * 16);
    EXPECT_EQ(decoder.Decode(b.data(), int(b.size()), out.data()), 0);
    // The refused call in between leaves the object able to decode the frame it was queried for.
    EXPECT_EQ(decoder.Decode(a.data(), int(a.size()), out.data()), 256);
}

struct RefusedEncoding {
    std::string name;
    EncodeOptions options;
    bool frameAccepted;  // the size query accepts the frame; the scans are refused
};

void PrintTo(const RefusedEncoding& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RefusedEncoding> RefusedEncodings() {
    std::vector<RefusedEncoding> cases;
    auto add = [&](const std::string& name, Sampling s, auto change) {
        EncodeOptions o;
        o.sampling = s;
        change(o);
        // Of these cases, the one with a scan per component is the only one whose frame passes the
        // size query.
        cases.push_back({name, o, o.scanPerComponent});
    };
    add("Progressive", Sampling::Gray, [](EncodeOptions& o) { o.progressive = true; });
    add("ProgressiveColour", Sampling::YCbCr420, [](EncodeOptions& o) { o.progressive = true; });
    add("Arithmetic", Sampling::Gray, [](EncodeOptions& o) { o.arithmetic = true; });
    add("Sampling422", Sampling::YCbCr422, [](EncodeOptions&) {});
    add("ScanPerComponent", Sampling::YCbCr444, [](EncodeOptions& o) { o.scanPerComponent = true; });
    add("SixteenBitQuantisation", Sampling::Gray, [](EncodeOptions& o) {
        // Quality 10 scales the base tables by 500 percent, and without forceBaseline libjpeg
        // keeps entries above 255, which need 16 bits: 99 becomes 495.
        o.quality = 10;
        o.forceBaseline = false;
    });
    return cases;
}

class JFIFDecoderRefusedEncoding : public ::testing::TestWithParam<RefusedEncoding> {};

TEST_P(JFIFDecoderRefusedEncoding, Refused) {
    const EncodeOptions& o = GetParam().options;
    const int components = o.sampling == Sampling::Gray ? 1 : 3;
    const Bytes stream = Encode(MakePicture(40, 24, components), o);
    Picture ref;
    ASSERT_TRUE(ReferenceDecode(stream, ref)) << "libjpeg itself must read the stream";
    ImgLib::CJFIFDecoder decoder;
    EXPECT_EQ(decoder.Decode(stream.data(), int(stream.size()), nullptr),
              GetParam().frameAccepted ? 40 * 24 * components : 0);
    EXPECT_EQ(DecodeInto(stream, 40 * 24 * 3), 0);
}

INSTANTIATE_TEST_SUITE_P(Libjpeg, JFIFDecoderRefusedEncoding, ::testing::ValuesIn(RefusedEncodings()),
                         [](const ::testing::TestParamInfo<RefusedEncoding>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace jpegtest
