#!/usr/bin/env python3
"""Prints the constants of engine/AudioMathFunctions.h: near-minimax (Chebyshev) polynomial fits and split
constants, worked out at 60 digits with mpmath, each rounded once to a double and printed in hex so the header
holds the exact bits. Run it to check or redo the header's numbers; the build does not need it."""
from mpmath import mp, mpf, sqrt, sin, cos, exp, log, atanh, pi, chebyfit, linspace

mp.dps = 60


def hexd(x):
    return float(x).hex()


def split(x, bits):
    """x rounded to `bits` significant bits, so that small integers times it stay exact in a double."""
    m, e = mp.frexp(x)
    hi = mp.ldexp(mp.nint(mp.ldexp(m, bits)), e - bits)
    return hi, x - hi


def fit(name, f, a, b, n, weight=lambda t: 1):
    poly = chebyfit(f, [a, b], n)
    rounded = [mpf(float(c)) for c in poly]
    worst = max(abs((mp.polyval(rounded, t) - f(t)) * weight(t)) for t in linspace(a, b, 2001))
    print(f"// {name}: degree {n - 1} on [{mp.nstr(a, 6)}, {mp.nstr(b, 6)}], error {mp.nstr(worst, 3)}")
    for c in reversed(rounded):
        print(f"    {hexd(c)},")


quarter = (pi / 4) ** 2
# sin r = r + r^3 S(r^2); the error of S counts r^2 times in the relative error of sin.
fit("sine", lambda w: (sin(sqrt(w)) - sqrt(w)) / sqrt(w) ** 3 if w > 0 else mpf(-1) / 6, mpf(0), quarter, 7,
    lambda w: w)
# cos r = 1 - r^2 / 2 + r^4 C(r^2)
fit("cosine", lambda w: (cos(sqrt(w)) - 1 + w / 2) / w ** 2 if w > 0 else mpf(1) / 24, mpf(0), quarter, 6,
    lambda w: w * w)
# exp r = 1 + r + r^2 E(r) for |r| <= ln 2 / 64
reach = log(2) / 64 * mpf("1.0001")
fit("exponential", lambda r: (exp(r) - 1 - r) / r ** 2 if r != 0 else mpf(1) / 2, -reach, reach, 5,
    lambda r: r * r)
# 2^(u / 32) = 1 + u P(u) for |u| <= 1/2, the float functions' kernel
fit("power of two", lambda u: (exp(u * log(2) / 32) - 1) / u if u != 0 else log(2) / 32, mpf("-0.5001"),
    mpf("0.5001"), 4, lambda u: u)
# log (1 + f) = 2 s + s R (s^2), s = f / (2 + f), R (w) = w H (w), for 1 + f in [sqrt 1/2, sqrt 2)
smax = (sqrt(2) - 1) / (sqrt(2) + 1) * mpf("1.0001")
fit("logarithm", lambda w: (2 * atanh(sqrt(w)) - 2 * sqrt(w)) / (sqrt(w) * w) if w > 0 else mpf(2) / 3, mpf(0),
    smax ** 2, 7, lambda w: w)

print("// two powers of 2^(j / 32)")
for j in range(32):
    print(f"    {hexd(mp.power(2, mpf(j) / 32))},")

p1, rest = split(pi / 2, 33)
p2, rest = split(rest, 33)
print(f"// pi / 2 in three parts: {hexd(p1)}, {hexd(p2)}, {hexd(rest)}; 2 / pi {hexd(2 / pi)}")
l1, rest = split(log(2) / 32, 32)
print(f"// ln 2 / 32 in two parts: {hexd(l1)}, {hexd(rest)}; 32 / ln 2 {hexd(32 / log(2))}")
h1, rest = split(log(2), 32)
print(f"// ln 2 in two parts: {hexd(h1)}, {hexd(rest)}; 1 / ln 2 {hexd(1 / log(2))}")
print(f"// ln 10 / ln 2 {hexd(log(10) / log(2))}")

# The float functions' shorter kernels: a few units in 1e-13, far below a float's rounding.
fit("sine for floats", lambda w: (sin(sqrt(w)) - sqrt(w)) / sqrt(w) ** 3 if w > 0 else mpf(-1) / 6, mpf(0), quarter,
    5, lambda w: w)
fit("cosine for floats", lambda w: (cos(sqrt(w)) - 1 + w / 2) / w ** 2 if w > 0 else mpf(1) / 24, mpf(0), quarter,
    5, lambda w: w * w)
