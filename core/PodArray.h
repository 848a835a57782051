// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LargePages.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace core {

namespace detail {

// A growable array of plain values on malloc/realloc: large arrays grow by remapping their
// pages, so growing one does not need the old and the new block at once.
template <typename T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodArray() = default;
    PodArray(const PodArray& other) { assign(other); }
    PodArray(PodArray&& other) noexcept { swap(other); }
    PodArray& operator=(const PodArray& other)
    {
        if (this != &other) {
            PodArray copy(other);
            swap(copy);
        }
        return *this;
    }
    PodArray& operator=(PodArray&& other) noexcept
    {
        PodArray moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~PodArray() { std::free(data_); }

    void swap(PodArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    // Exactly n places; fewer keeps the first n values.
    void setCapacity(size_t n)
    {
        if (n == capacity_)
            return;
        if (n == 0) {
            std::free(data_);
            data_ = nullptr;
        } else {
            void* p = std::realloc(data_, n * sizeof(T));
            if (!p)
                throw std::bad_alloc();
            data_ = static_cast<T*>(p);
            adviseLargePages(data_, n * sizeof(T));
        }
        capacity_ = n;
        if (size_ > n)
            size_ = n;
    }
    void reserve(size_t n)
    {
        if (n > capacity_)
            setCapacity(n);
    }
    // New values are zero bytes.
    void resize(size_t n)
    {
        reserve(n);
        if (n > size_)
            std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
        size_ = n;
    }
    // Room for n more values, growing by half at least.
    void grow(size_t n)
    {
        if (capacity_ - size_ < n)
            setCapacity(std::max(size_ + n, capacity_ + capacity_ / 2 + 16));
    }
    void push(T value)
    {
        if (size_ == capacity_)
            grow(1);
        data_[size_++] = value;
    }
    // n more values, uninitialised; returns the first.
    T* extend(size_t n)
    {
        grow(n);
        T* first = data_ + size_;
        size_ += n;
        return first;
    }
    void clear() { setCapacity(0); }

private:
    void assign(const PodArray& other)
    {
        setCapacity(other.size_);
        if (other.size_)
            std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
        size_ = other.size_;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace detail

} // namespace core
