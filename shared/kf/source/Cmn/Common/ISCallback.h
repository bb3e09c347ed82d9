#pragma once

#include <cstdint>
#include <typeinfo>

namespace KestrinFramework {
namespace Common {

// The cancel hook of long waits: asked before each try; false makes the waiting side give up.
class ISCallback {
public:
    struct Parameters {
        uint32_t kind;     // 0 everywhere in this program
        uint64_t elapsed;  // ms the wait has lasted
        uint64_t timeout;  // ms the wait may last, 0 when it has no limit
    };

    virtual ~ISCallback() {}
    virtual bool execute(const Parameters& parameters) = 0;
};

// Always lets the wait go on; callers skip it rather than calling it.
class SEmptyCallback : public ISCallback {
public:
    bool execute(const Parameters&) override { return true; }

    // True when the callback is exactly an SEmptyCallback, so asking it would change nothing.
    static bool IsEmpty(const ISCallback& callback) { return typeid(callback) == typeid(SEmptyCallback); }
};

}  // namespace Common
}  // namespace KestrinFramework
