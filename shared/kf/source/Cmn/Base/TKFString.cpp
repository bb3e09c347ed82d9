/*
 * Implements a string whose m_capacity counts characters including the terminator. Capacity 0 with
 * m_data at EmptyText() is the empty state. Where old text is still needed, a fresh buffer is
 * filled first and then handed to ReplaceBuffer.
 */
#include "Cmn/Base/TKFString.h"

#include <functional>

namespace KestrinFramework {

template <typename CharT, typename Traits, typename Alloc>
bool TKFString<CharT, Traits, Alloc>::IsInsideBuffer(const CharT* text) const noexcept {
    if (!OwnsBuffer()) return false;
    // std::less orders unrelated pointers too, which a plain < does not guarantee.
    const std::less<const CharT*> before;
    return !before(text, m_data) && before(text, m_data + m_capacity);
}

template <typename CharT, typename Traits, typename Alloc>
void TKFString<CharT, Traits, Alloc>::clear() {
    ReleaseBuffer();
    m_data = EmptyText();
    m_capacity = 0;
}

template <typename CharT, typename Traits, typename Alloc>
bool TKFString<CharT, Traits, Alloc>::assign(const CharT* text) {
    if (text == nullptr || text[0] == 0) {
        clear();
        return true;
    }
    const size_t needed = Traits::Length(text) + 1;
    // An exact fit reuses the buffer: "xyz" overwrites "abc" in capacity 4, while "hello" needs a
    // new buffer of 6. Text inside our own buffer can fit exactly only if it starts at m_data, and
    // then the copy changes nothing.
    if (m_capacity != needed) {
        if (IsInsideBuffer(text)) {
            // Part of our own text: copy it out before the old buffer goes.
            CharT* fresh = Alloc::Allocate(needed);
            Traits::Copy(fresh, text, needed);
            ReplaceBuffer(fresh, needed);
            return true;
        }
        // Released first, so a failed allocation leaves the empty state.
        clear();
        m_data = Alloc::Allocate(needed);
        m_capacity = needed;
    }
    Traits::Copy(m_data, text, needed);
    return true;
}

template <typename CharT, typename Traits, typename Alloc>
TKFString<CharT, Traits, Alloc>& TKFString<CharT, Traits, Alloc>::append(const CharT* text) {
    if (text == nullptr || text[0] == 0) return *this;
    const size_t added = Traits::Length(text);
    const size_t old = length();
    const size_t needed = old + added + 1;
    if (m_capacity < needed) {
        // Filled before the old buffer goes: the text may be part of it, and a failed allocation
        // leaves the string unchanged.
        CharT* fresh = Alloc::Allocate(needed);
        // Appending "cd" to "ab" in capacity 3 needs 5: three characters are copied, two zeroed,
        // and "cd" lands at index 2, leaving the last zero as terminator.
        Traits::Copy(fresh, m_data, m_capacity);
        Traits::Zero(fresh + m_capacity, needed - m_capacity);
        Traits::Copy(fresh + old, text, added);
        ReplaceBuffer(fresh, needed);
        return *this;
    }
    Traits::Copy(m_data + old, text, added);
    // Written after the copy because text may be our own tail, whose terminator the copy has just
    // overwritten.
    m_data[old + added] = 0;
    return *this;
}

template <typename CharT, typename Traits, typename Alloc>
int TKFString<CharT, Traits, Alloc>::compare(size_t pos, const CharT* text, ECaseSensitivity::E mode) const {
    const bool textEmpty = text == nullptr || text[0] == 0;
    // A position past the end compares like an empty text.
    if (!OwnsBuffer() || pos > length()) return textEmpty ? 0 : -1;
    if (textEmpty) return isEmpty() ? 0 : 1;
    if (isEmpty()) return -1;
    if (mode == ECaseSensitivity::INSENSITIVE) return Traits::CompareCaseInsensitive(m_data + pos, text);
    const int order = Traits::Compare(m_data + pos, text);
    // Reduces the library's result, of which just the sign is specified, to -1, 0 or 1.
    return (order > 0) - (order < 0);
}

template <typename CharT, typename Traits, typename Alloc>
void TKFString<CharT, Traits, Alloc>::setCapacity(size_t count) {
    if (count == 0) {
        clear();
        return;
    }
    if (count == m_capacity) return;
    CharT* fresh = Alloc::Allocate(count);
    if (count > m_capacity) {
        Traits::Copy(fresh, m_data, m_capacity);
        Traits::Zero(fresh + m_capacity, count - m_capacity);
    } else {
        Traits::Copy(fresh, m_data, count);
        // The terminator takes one of the count places: cutting "hello" to 3 copies "hel" and
        // leaves "he".
        fresh[count - 1] = 0;
    }
    ReplaceBuffer(fresh, count);
}

// The member bodies are visible in this source alone, so another character type needs its own
// instantiation here as well as its traits.
template class TKFString<char>;
template class TKFString<wchar_t>;

}  // namespace KestrinFramework
