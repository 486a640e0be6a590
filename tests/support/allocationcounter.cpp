// SPDX-License-Identifier: MIT
// The allocation counter of the tests and benchmarks (see allocationcounter.h).
#include "allocationcounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <unistd.h>

namespace {
std::atomic<std::uint64_t> made { 0 };

void note()
{
    made.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ASAN 1
#endif
#endif

#ifdef MORVANE_ASAN

// AddressSanitizer owns malloc and operator new, so neither can be replaced
// here. Its allocator calls a hook for every block it hands out, whichever
// function asked for it: that count is just as exact. (GCC ships no header
// for this part of the sanitizer interface.)
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*onMalloc)(const volatile void*, std::size_t), void (*onFree)(const volatile void*));

namespace {
void onMalloc(const volatile void*, std::size_t)
{
    note();
}
void onFree(const volatile void*)
{
}
const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
} // namespace

const char* allocations::method()
{
    return installed ? "sanitizer allocator hook" : "none (hook refused)";
}

#else

// The C library lets a program replace malloc and its kin; these count and
// hand the work to the library's own allocator. operator new in the C++
// library allocates through malloc, so it is counted here too.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept
{
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    note();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept
{
    note();
    return __libc_realloc(block, size);
}

void free(void* block) noexcept
{
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    note();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) noexcept
{
    note();
    return __libc_memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(std::size_t size) noexcept
{
    note();
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return __libc_memalign(page, (size + page - 1) / page * page);
}
} // extern "C"

const char* allocations::method()
{
    return "replaced malloc";
}

#endif

std::uint64_t allocations::count()
{
    return made.load(std::memory_order_relaxed);
}
