// An allocator for containers whose elements are always written right after they are made.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tavik
{

/// Allocates without value-initializing: a vector of it resized by n leaves the n new elements
/// for the caller to write, so large buffers are neither zeroed first nor made present on one
/// thread before many threads fill them.
template <class T>
struct DefaultInitAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace tavik
