#pragma once

#include <cstddef>

#include "Cmn/Base/ECaseSensitivity.h"
#include "Cmn/Base/KFBasicAllocator.h"
#include "Cmn/Base/TKFCharTraits.h"

namespace KestrinFramework {

// The framework string: a buffer pointer and a capacity, no stored length. Buffers are sized exactly
// to what is asked. The empty state owns no memory: `data` then points at the object's own capacity
// field, whose zero reads as an empty text for both character types.
template <typename CharT, typename Traits = TKFCharTraits<CharT>, typename Alloc = TKFCharAllocator<CharT>>
class TKFString {
public:
    TKFString() noexcept : m_data(EmptyText()), m_capacity(0) {}
    TKFString(const CharT* text) : m_data(EmptyText()), m_capacity(0) { assign(text); }
    TKFString(const TKFString& other) : m_data(EmptyText()), m_capacity(0) { assign(other.c_str()); }
    // The empty state points into the object itself, so a move hands over heap buffers only.
    TKFString(TKFString&& other) noexcept : m_data(EmptyText()), m_capacity(0) { TakeBuffer(other); }
    ~TKFString() { ReleaseBuffer(); }

    TKFString& operator=(const TKFString& other) {
        if (this != &other) assign(other.c_str());
        return *this;
    }
    TKFString& operator=(TKFString&& other) noexcept {
        if (this != &other) {
            ReleaseBuffer();
            m_data = EmptyText();
            m_capacity = 0;
            TakeBuffer(other);
        }
        return *this;
    }
    TKFString& operator=(const CharT* text) {
        assign(text);
        return *this;
    }

    // Releases the buffer and returns to the empty state.
    void clear();
    // Replaces the text, reallocating only when the exact size changes. Always true.
    bool assign(const CharT* text);
    // Adds the text at the end, growing to exactly the new length when needed.
    TKFString& append(const CharT* text);
    TKFString& append(const TKFString& other) { return append(other.c_str()); }
    TKFString& operator+=(const CharT* text) { return append(text); }
    TKFString& operator+=(const TKFString& other) { return append(other.c_str()); }

    // -1, 0 or 1: the text from character `pos` against `text`. Emptiness is judged on the whole
    // string; a position past the end counts as an empty string.
    int compare(size_t pos, const CharT* text, ECaseSensitivity::E mode = ECaseSensitivity::SENSITIVE) const;

    size_t length() const { return Traits::Length(m_data); }
    bool isEmpty() const { return m_data[0] == 0; }
    const CharT* c_str() const { return m_data; }
    size_t capacity() const { return m_capacity; }

    // The capacity becomes exactly `count` characters, keeping the text (cut to fit, terminated);
    // 0 clears.
    void setCapacity(size_t count);
    // The capacity becomes at least `count` characters; it never shrinks.
    void reserve(size_t count) {
        if (m_capacity < count) setCapacity(count);
    }
    // Writable access for filling a buffer sized by setCapacity or reserve (at least 1 character);
    // the filler leaves a terminated text within the capacity.
    CharT* buffer() { return m_data; }

    bool operator==(const CharT* text) const { return compare(0, text, ECaseSensitivity::SENSITIVE) == 0; }
    bool operator!=(const CharT* text) const { return !(*this == text); }
    bool operator==(const TKFString& other) const { return *this == other.c_str(); }
    bool operator!=(const TKFString& other) const { return !(*this == other.c_str()); }
    // strcmp order (narrow characters as unsigned bytes), so strings can be ordered keys.
    bool operator<(const TKFString& other) const { return Traits::Compare(m_data, other.m_data) < 0; }

private:
    CharT* EmptyText() noexcept { return m_emptyText; }
    const CharT* EmptyText() const noexcept { return m_emptyText; }
    bool OwnsBuffer() const noexcept { return m_data != nullptr && m_data != EmptyText(); }
    bool IsInsideBuffer(const CharT* text) const noexcept;
    void ReleaseBuffer() noexcept {
        if (OwnsBuffer()) Alloc::Deallocate(m_data);
    }
    // Installs a new heap buffer, releasing the old one.
    void ReplaceBuffer(CharT* fresh, size_t count) noexcept {
        ReleaseBuffer();
        m_data = fresh;
        m_capacity = count;
    }
    void TakeBuffer(TKFString& other) noexcept {
        if (!other.OwnsBuffer()) return;
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        other.m_data = other.EmptyText();
        other.m_capacity = 0;
    }

    CharT* m_data;
    // The union keeps reading the capacity's zero as characters well-defined for the compiler.
    union {
        size_t m_capacity;
        CharT m_emptyText[sizeof(size_t) / sizeof(CharT)];
    };
};

extern template class TKFString<char>;
extern template class TKFString<wchar_t>;

}  // namespace KestrinFramework
