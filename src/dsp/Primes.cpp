/*
 * Trial-division primality and the nearest primes above and below n, each search stepping one
 * integer at a time through isPrime.
 */
#include "dsp/Primes.h"

namespace tessmark
{

bool isPrime(int n)
{
    if (n < 2)
        return false;
    if (n % 2 == 0)
        return n == 2;
    // d <= n / d stops at the square root without the overflow d * d could reach.
    for (int d = 3; d <= n / d; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

int smallestPrimeAbove(int n)
{
    if (n <= 2)
        return n + 1 > 1 ? n + 1 : 1;
    int candidate = n + 1;
    while (!isPrime(candidate))
        ++candidate;
    return candidate;
}

int largestPrimeBelow(int n)
{
    for (int candidate = n - 1; candidate >= 2; --candidate)
        if (isPrime(candidate))
            return candidate;
    // No prime lies below n when n <= 2.
    return 0;
}

} // namespace tessmark
