#pragma once
/// Grows malloc's heap once by a stretch marked for 2 MiB huge pages, before a level is read. The
/// blocks of a level's start past the small-block cache (bodies, shapes, pools, long lists) then
/// fault in a huge page at a time instead of 4 KiB at a time.

class HugePageHeap {
public:
    static constexpr unsigned long STRETCH_BYTES = 8ul << 20;
    /// Once, early in main; does nothing more when called again, and nothing with a C library
    /// other than glibc or where the system has no huge pages.
    static void Prepare();
};
