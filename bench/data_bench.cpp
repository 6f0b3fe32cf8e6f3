// Start-up's check of the data against its manifest (every file read and
// hashed with SHA-256), on the generated data/: run from the repository root.
// Its budget is well under 50 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/asset_path.h"
#include "core/sha256.h"
#include "shell/data_manifest.h"

static void BM_DataManifestCheck(benchmark::State& state)
{
    g_data_dir = "data";
    std::string error;
    if (!check_data_manifest(&error)) {
        state.SkipWithError(("generate the assets, run from the repository root: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(check_data_manifest(&error));
    }
}
BENCHMARK(BM_DataManifestCheck)->Unit(benchmark::kMillisecond);

// The hash alone over 1 MiB: the most of the check's cost.
static void BM_Sha256OneMebibyte(benchmark::State& state)
{
    const std::vector<unsigned char> bytes(1 << 20, 0x5a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sha256_hex(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha256OneMebibyte)->Unit(benchmark::kMillisecond);
