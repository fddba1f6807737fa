#pragma once

namespace tessmark
{

/** Trial division by 2 and every odd number up to the square root. */
bool isPrime(int n);

/** Smallest prime strictly greater than n for n > 2; max(n + 1, 1) for n <= 2 (so 0 -> 1, 1 -> 2, 2 -> 3). */
int smallestPrimeAbove(int n);

/** Largest prime strictly below n, or 0 when there is none (n <= 2). */
int largestPrimeBelow(int n);

} // namespace tessmark
