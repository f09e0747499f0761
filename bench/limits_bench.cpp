// W7, the bandwidth limit: what plain memory operations cost on a buffer the
// size of a whole 2-bit screen (64,000 bytes), and a few variants that show
// where the limit comes from (banked layout, scalar loops, DRAM).
#include <benchmark/benchmark.h>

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

// The plain loop; the compiler is free to vectorise it.
void OrLoop(benchmark::State& state) {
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
BENCHMARK(OrLoopScalarByte)->Name("W7_limit/or_loop_scalar_byte");
BENCHMARK(OrLoopScalarWord)->Name("W7_limit/or_loop_scalar_u64");
BENCHMARK(MemsetBanked)->Name("W7_limit/memset_4_banks_16000");
BENCHMARK(Memcpy)->Name("W7_limit/memcpy_64000");
BENCHMARK(MemsetDram)->Name("W7_dram/memset_128MiB")->Unit(benchmark::kMillisecond);

}  // namespace ncr::bench
