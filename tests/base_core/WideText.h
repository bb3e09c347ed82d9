#pragma once

#include <string>

// Byte-for-character widening, so one table of ASCII cases serves both character types.
inline std::wstring Widen(const std::string& text) {
    std::wstring wide;
    for (unsigned char c : text) wide += static_cast<wchar_t>(c);
    return wide;
}
