#!/usr/bin/env python3
"""The heap sort written out step by step from its description, as the
oracle of the tie order: reads "key tag" lines on standard input and prints
the tags in the order the sort leaves them, one line.

Elements are 1-based. SiftUp moves element i towards the root while it is
greater than its parent (equal stops it); SiftDown takes the larger child
(the left one on a tie, the right one only when the left is less) and
swaps while that child is greater than its parent.
"""

import sys


def heap_sort(a):
    n = len(a)
    h = [None] + a  # 1-based

    def greater(x, y):
        return h[x][0] > h[y][0]

    def less(x, y):
        return h[x][0] < h[y][0]

    def sift_up(i):
        while i > 1 and greater(i, i // 2):
            h[i], h[i // 2] = h[i // 2], h[i]
            i //= 2

    def sift_down(size):
        j = 1
        while 2 * j <= size:
            child = 2 * j
            if child + 1 <= size and less(child, child + 1):
                child += 1
            if not greater(child, j):
                break
            h[child], h[j] = h[j], h[child]
            j = child

    for i in range(2, n + 1):
        sift_up(i)
    size = n
    while size > 1:
        h[1], h[size] = h[size], h[1]
        size -= 1
        sift_down(size)
    return h[1:]


items = [tuple(int(x) for x in line.split()) for line in sys.stdin if line.strip()]
print(" ".join(str(tag) for _, tag in heap_sort(items)))
