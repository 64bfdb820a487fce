#!/usr/bin/env python3
"""Correctly rounded extended sine and cosine, the slow way, to check the program's own.

Reads lines "sin SIGNIFICAND SIGNEXPONENT" or "cos ..." (hexadecimal, the x87's bits) and
writes the bits of the result, the exact value rounded once to nearest even. The argument
is reduced by the nearest multiple of pi/2 in exact integer arithmetic, with pi from a
Machin formula carried far past the largest exponent; the series run with 256 bits more
than the result needs, and each result is checked to lie clear of every rounding
boundary by more than the error bound.
"""
import sys

BIAS = 16383


def arctan_inv(x, bits):
    total, term, n, sign = 0, (1 << bits) // x, 1, 1
    while term:
        total += sign * (term // n)
        term //= x * x
        n += 2
        sign = -sign
    return total


PI_BITS = 17400 + 600
PI = (4 * (4 * arctan_inv(5, PI_BITS + 64) - arctan_inv(239, PI_BITS + 64))) >> 64  # pi 2^PI_BITS


def series(r, scale, odd):
    """sin r (odd) or cos r for |r| <= pi/4, r and the result in units of 2^-scale."""
    one = 1 << scale
    term = r if odd else one
    total, k = term, 1 if odd else 0
    r2 = (r * r) >> scale
    while term:
        term = -(term * r2 >> scale) // ((k + 1) * (k + 2))
        total += term
        k += 2
    return total, k  # about k/2 units of error, one a term


def round_ext(v, scale):
    """(significand, exponent of the top bit) of v 2^-scale > 0, rounded to 64 bits."""
    n = v.bit_length()
    if n <= 64:
        return v << (64 - n), n - 1 - scale
    drop = n - 64
    m, rest = v >> drop, v & ((1 << drop) - 1)
    half = 1 << (drop - 1)
    if rest > half or (rest == half and m & 1):
        m += 1
        if m >> 64:
            m >>= 1
            drop += 1
    return m, drop + 63 - scale


def sincos(func, sig, se):
    negative = se >> 15
    e = (se & 0x7fff) - BIAS
    if (se & 0x7fff) == 0x7fff or sig == 0:
        raise ValueError("finite nonzero arguments only")
    if e < -60:
        raise ValueError("tiny arguments are x or 1")
    t = e - 63  # x = sig 2^t
    work = 64 + 256 + max(0, -e)  # result bits wanted below the point
    q = work + max(0, t + 64) + 64
    half_pi = PI >> (PI_BITS - q + 1)  # pi/2 2^q, truncated
    x = sig << (t + q)
    k = (2 * x + half_pi) // (2 * half_pi)
    r = (x - k * half_pi) >> (q - work)
    quadrant = k % 4
    if func == "cos":
        quadrant = (quadrant + 1) % 4
    if quadrant % 2 == 0:
        v, terms = series(r, work, True)
    else:
        v, terms = series(r, work, False)
    if quadrant >= 2:
        v = -v
    if func == "sin" and negative:
        v = -v
    error = terms + (k.bit_length() + 4)  # the series, and the truncated pi/2 times k
    sign = 0x8000 if v < 0 else 0
    v = abs(v)
    low, high = round_ext(v - error, work), round_ext(v + error, work)
    if low != high:
        raise ArithmeticError("not decided at this width")
    m, exp = low
    return m, sign | (exp + BIAS)


def main():
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        m, se = sincos(parts[0], int(parts[1], 16), int(parts[2], 16))
        print(f"{m:016x} {se:04x}")


if __name__ == "__main__":
    main()
