// Prints the folder the benchmarks of this build keep their trees in (see BenchmarkCache.h), for
// the side-by-side scripts.
#include "BenchmarkCache.h"

#include <iostream>

int main()
{
    try {
        std::cout << BenchmarkCache::folder() << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
