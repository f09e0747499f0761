// W7, the bandwidth limit: what plain memory operations cost on a buffer the
// size of a whole 2-bit screen (64,000 bytes), and a few variants that show
// where the limit comes from (banked layout, scalar loops, DRAM). The OR
// yardstick is the widest loop this processor runs (AVX2 where it has it,
// chosen when the program starts), so that it is the machine's limit and
// not the compiler's guess.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "workloads.h"

namespace ncr::bench {
namespace {

alignas(64) uint8_t screen[kScreenBytes];
alignas(64) uint8_t banks[4 * 16384];
alignas(64) uint8_t copySource[kScreenBytes];

void Bytes(benchmark::State& state, uint64_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Memset(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(screen, 0, kScreenBytes);
        benchmark::ClobberMemory();
    }
    Bytes(state, kScreenBytes);
}

// 128 bytes a turn, four independent 32-byte blocks; n is a multiple of 128.
__attribute__((target("avx2"))) void OrBlocksAvx2(uint8_t* p, uint32_t n, uint8_t value) {
    const __m256i v = _mm256_set1_epi8(char(value));
    for (uint32_t i = 0; i < n; i += 128) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        __m256i a = _mm256_load_si256(q), b = _mm256_load_si256(q + 1);
        __m256i c = _mm256_load_si256(q + 2), d = _mm256_load_si256(q + 3);
        _mm256_store_si256(q, _mm256_or_si256(a, v));
        _mm256_store_si256(q + 1, _mm256_or_si256(b, v));
        _mm256_store_si256(q + 2, _mm256_or_si256(c, v));
        _mm256_store_si256(q + 3, _mm256_or_si256(d, v));
    }
}

// The same with the 16-byte blocks every x86-64 processor has.
void OrBlocksSse2(uint8_t* p, uint32_t n, uint8_t value) {
    const __m128i v = _mm_set1_epi8(char(value));
    for (uint32_t i = 0; i < n; i += 64) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        __m128i a = _mm_load_si128(q), b = _mm_load_si128(q + 1);
        __m128i c = _mm_load_si128(q + 2), d = _mm_load_si128(q + 3);
        _mm_store_si128(q, _mm_or_si128(a, v));
        _mm_store_si128(q + 1, _mm_or_si128(b, v));
        _mm_store_si128(q + 2, _mm_or_si128(c, v));
        _mm_store_si128(q + 3, _mm_or_si128(d, v));
    }
}

static_assert(kScreenBytes % 128 == 0);

void OrLoop(benchmark::State& state) {
    const bool avx2 = __builtin_cpu_supports("avx2");
    auto loop = avx2 ? &OrBlocksAvx2 : &OrBlocksSse2;
    benchmark::DoNotOptimize(loop);
    for (auto _ : state) {
        loop(screen, uint32_t(kScreenBytes), 0x55);
        benchmark::ClobberMemory();
    }
    state.SetLabel(avx2 ? "AVX2" : "SSE2");
    Bytes(state, kScreenBytes);
}

// The plain loop; the compiler is free to vectorise it for the baseline processor.
void OrLoopPlain(benchmark::State& state) {
    uint8_t value = 0x55;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kScreenBytes; ++i) screen[i] |= value;
        benchmark::ClobberMemory();
    }
    Bytes(state, kScreenBytes);
}

__attribute__((optimize("no-tree-vectorize"))) void OrLoopScalarByte(benchmark::State& state) {
    uint8_t value = 0x55;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kScreenBytes; ++i) {
            screen[i] |= value;
            benchmark::ClobberMemory();  // one load and one store per byte
        }
    }
    Bytes(state, kScreenBytes);
}

__attribute__((optimize("no-tree-vectorize"))) void OrLoopScalarWord(benchmark::State& state) {
    uint64_t value = 0x5555555555555555ull;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kScreenBytes; i += 8) {
            uint64_t w;
            std::memcpy(&w, screen + i, 8);
            w |= value;
            std::memcpy(screen + i, &w, 8);
        }
        benchmark::ClobberMemory();
    }
    Bytes(state, kScreenBytes);
}

void MemsetBanked(benchmark::State& state) {
    for (auto _ : state) {
        for (int b = 0; b < 4; ++b) std::memset(banks + b * 16384, 0, 16000);
        benchmark::ClobberMemory();
    }
    Bytes(state, kScreenBytes);
}

void Memcpy(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(screen, copySource, kScreenBytes);
        benchmark::ClobberMemory();
    }
    Bytes(state, kScreenBytes);
}

void MemsetDram(benchmark::State& state) {
    constexpr size_t kSize = size_t(128) << 20;
    std::vector<uint8_t> big(kSize, 1);
    for (auto _ : state) {
        std::memset(big.data(), 0, kSize);
        benchmark::ClobberMemory();
    }
    Bytes(state, kSize);
}

}  // namespace

BENCHMARK(Memset)->Name("W7_limit/memset_64000");
BENCHMARK(OrLoop)->Name("W7_limit/or_loop_64000");
BENCHMARK(OrLoopPlain)->Name("W7_limit/or_loop_plain");
BENCHMARK(OrLoopScalarByte)->Name("W7_limit/or_loop_scalar_byte");
BENCHMARK(OrLoopScalarWord)->Name("W7_limit/or_loop_scalar_u64");
BENCHMARK(MemsetBanked)->Name("W7_limit/memset_4_banks_16000");
BENCHMARK(Memcpy)->Name("W7_limit/memcpy_64000");
BENCHMARK(MemsetDram)->Name("W7_dram/memset_128MiB")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench
