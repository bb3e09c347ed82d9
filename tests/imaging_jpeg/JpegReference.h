// libjpeg as the independent encoder and reference decoder of the JPEG tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpegtest {

enum class Sampling { Gray, YCbCr444, YCbCr420, YCbCr422 };

struct Picture {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 RGB
    std::vector<uint8_t> samples;
};

// A scan-like picture: paper with noise, a gradient, hard black-and-white strokes (so that the
// inverse DCT overshoots and clamps) and saturated colours.
Picture MakePicture(int width, int height, int components, uint32_t seed = 1);

struct EncodeOptions {
    Sampling sampling = Sampling::Gray;
    int quality = 85;
    bool forceBaseline = true;
    unsigned restartInterval = 0;  // MCUs
    int restartRows = 0;           // MCU rows
    bool optimize = false;
    bool progressive = false;
    bool arithmetic = false;
    bool scanPerComponent = false;  // sequential, one scan per colour component
    std::string comment;            // COM segment after the headers when not empty
};

std::vector<uint8_t> Encode(const Picture& picture, const EncodeOptions& options);

// libjpeg with the integer IDCT and no fancy upsampling; false when it refuses the stream.
bool ReferenceDecode(const std::vector<uint8_t>& stream, Picture& out);

// Our decoder as the scan protocol calls it: size query, then decoding into a buffer of that size.
// Returns the decoding call's result (0 when the query already failed).
int OurDecode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, int* width = nullptr,
              int* height = nullptr);

// Offset of the first 0xFF marker pair, the stream's size when there is none.
size_t FindMarker(const std::vector<uint8_t>& stream, uint8_t marker);

// Occurrences of 0xFF followed by a byte in [first, last].
int CountMarkers(const std::vector<uint8_t>& stream, uint8_t first, uint8_t last);

}  // namespace jpegtest
