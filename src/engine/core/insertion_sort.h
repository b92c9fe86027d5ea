#pragma once
/// A stable sort that works in place: std::stable_sort takes a heap buffer on every call, which the
/// per-frame path must not. For the short lists sorted each frame (cameras, canvases) it is also fast.

#include <utility>

template <class Iterator, class Less>
void InsertionSort(Iterator first, Iterator last, Less less) {
    if (first == last)
        return;
    for (Iterator i = first + 1; i != last; ++i) {
        auto value = std::move(*i);
        Iterator j = i;
        while (j != first && less(value, *(j - 1))) {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}
