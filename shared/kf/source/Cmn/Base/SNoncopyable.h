#pragma once

namespace KestrinFramework {

// Derive from this to forbid copying.
class SNoncopyable {
protected:
    SNoncopyable() = default;
    ~SNoncopyable() = default;

public:
    SNoncopyable(const SNoncopyable&) = delete;
    SNoncopyable& operator=(const SNoncopyable&) = delete;
};

}  // namespace KestrinFramework
