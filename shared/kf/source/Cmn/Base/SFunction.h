#pragma once

#include <utility>

#include "Cmn/Base/SSharedPtr.h"

namespace KestrinFramework {

// Bound-call storage: a plain function pointer with its bound arguments.
class SInvokerStorageBase {
public:
    virtual ~SInvokerStorageBase() {}
};

// Passed to SBind to bind an argument by reference; the object must outlive every call.
template <typename T>
class SInvokerRefWrapper {
public:
    explicit SInvokerRefWrapper(T& object) : m_object(&object) {}
    T& get() const { return *m_object; }

private:
    T* m_object;
};

template <typename Fn, typename A1>
struct SInvokerStorage1 : SInvokerStorageBase {
    SInvokerStorage1(Fn f, const A1& first) : fn(f), a1(first) {}
    Fn fn;
    A1 a1;
};

template <typename Fn, typename A1, typename A2>
struct SInvokerStorage2;

template <typename Fn, typename A1, typename A2>
struct SInvokerStorage2<Fn, A1, SInvokerRefWrapper<A2>> : SInvokerStorageBase {
    SInvokerStorage2(Fn f, const A1& first, SInvokerRefWrapper<A2> second)
        : fn(f), a1(first), a2(second.get()) {}
    Fn fn;
    A1 a1;
    A2& a2;
};

// Each call passes a fresh copy of the bound first argument, so a callback cannot change it.
template <typename Storage, typename Fn>
struct SInvoker1 {
    template <typename R, typename A>
    static R DoInvoke(SInvokerStorageBase* storage, A item) {
        Storage* bound = static_cast<Storage*>(storage);
        auto a1 = bound->a1;
        return bound->fn(a1, std::forward<A>(item));
    }
};

template <typename Storage, typename Fn>
struct SInvoker2 {
    template <typename R, typename A>
    static R DoInvoke(SInvokerStorageBase* storage, A item) {
        Storage* bound = static_cast<Storage*>(storage);
        auto a1 = bound->a1;
        return bound->fn(a1, bound->a2, std::forward<A>(item));
    }
};

template <typename Fn, typename A1>
SSharedPtr<SInvokerStorage1<Fn, A1>> SBind(Fn fn, const A1& a1) {
    return SSharedPtr<SInvokerStorage1<Fn, A1>>(new SInvokerStorage1<Fn, A1>(fn, a1));
}

template <typename Fn, typename A1, typename A2>
SSharedPtr<SInvokerStorage2<Fn, A1, SInvokerRefWrapper<A2>>> SBind(Fn fn, const A1& a1,
                                                                   SInvokerRefWrapper<A2> a2) {
    typedef SInvokerStorage2<Fn, A1, SInvokerRefWrapper<A2>> Storage;
    return SSharedPtr<Storage>(new Storage(fn, a1, a2));
}

template <typename Signature>
class SFunction;

// A callable made from SBind's result; copies share the storage.
template <typename R, typename A>
class SFunction<R(A)> {
public:
    typedef R (*Invoker)(SInvokerStorageBase*, A);

    SFunction() : m_invoke(nullptr) {}
    template <typename Fn, typename A1>
    SFunction(const SSharedPtr<SInvokerStorage1<Fn, A1>>& bound)
        : m_invoke(&SInvoker1<SInvokerStorage1<Fn, A1>, Fn>::template DoInvoke<R, A>), m_storage(bound) {}
    template <typename Fn, typename A1, typename A2>
    SFunction(const SSharedPtr<SInvokerStorage2<Fn, A1, A2>>& bound)
        : m_invoke(&SInvoker2<SInvokerStorage2<Fn, A1, A2>, Fn>::template DoInvoke<R, A>), m_storage(bound) {}

    // An empty function does nothing and gives a value-initialised result.
    R operator()(A item) const {
        if (m_invoke == nullptr || !m_storage) return R();
        return m_invoke(m_storage.get(), std::forward<A>(item));
    }
    explicit operator bool() const { return m_invoke != nullptr && static_cast<bool>(m_storage); }

private:
    Invoker m_invoke;
    SSharedPtr<SInvokerStorageBase> m_storage;
};

}  // namespace KestrinFramework
