#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/prefs/preferences.h"

namespace {

namespace fs = std::filesystem;

// Long enough that a lookup which built a std::string would allocate.
constexpr std::string_view kKey = "farm.plot.17.soil.moisture";
constexpr std::string_view kFloatKey = "farm.plot.17.soil.fertility";

// A SQLite store in a folder of its own, holding as many keys as a long save does.
class BenchStore {
public:
  BenchStore() {
    char pattern[] = "/tmp/hv-prefs-bench-XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    prefs_ = hv::openSqlitePreferences(dir_ / "prefs.db");
    for (int n = 0; n < 500; ++n) prefs_->setInt("farm.plot." + std::to_string(n) + ".crop", n);
  }
  ~BenchStore() {
    prefs_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;

  // Without the file the numbers would describe the in-memory fallback.
  bool onDisk() const { return fs::exists(dir_ / "prefs.db"); }
  hv::Preferences& prefs() { return *prefs_; }

private:
  fs::path dir_;
  std::unique_ptr<hv::Preferences> prefs_;
};

void BM_PrefsSetIntUnchanged(benchmark::State& state) {
  BenchStore store;
  if (!store.onDisk()) return state.SkipWithError("store fell back to memory");
  hv::Preferences& prefs = store.prefs();
  prefs.setInt(kKey, 42);
  for (auto _ : state) prefs.setInt(kKey, 42);
}
BENCHMARK(BM_PrefsSetIntUnchanged);

void BM_PrefsSetFloatUnchanged(benchmark::State& state) {
  BenchStore store;
  if (!store.onDisk()) return state.SkipWithError("store fell back to memory");
  hv::Preferences& prefs = store.prefs();
  prefs.setFloat(kFloatKey, 0.35f);
  for (auto _ : state) prefs.setFloat(kFloatKey, 0.35f);
}
BENCHMARK(BM_PrefsSetFloatUnchanged);

// Every iteration commits a new value to the file.
void BM_PrefsSetIntChangedCommitted(benchmark::State& state) {
  BenchStore store;
  if (!store.onDisk()) return state.SkipWithError("store fell back to memory");
  hv::Preferences& prefs = store.prefs();
  int value = 0;
  for (auto _ : state) prefs.setInt(kKey, ++value);
  if (prefs.getInt(kKey) != value) state.SkipWithError("last value was not kept");
}
BENCHMARK(BM_PrefsSetIntChangedCommitted);

// The first-run seeding's 31 keys, each changed: one commit per key, or one for all.
void seed(hv::Preferences& prefs, int value) {
  for (int n = 0; n < 31; ++n) prefs.setInt("lvl_lockstate" + std::to_string(n), value);
}

void BM_PrefsSeedingCommittedKeyByKey(benchmark::State& state) {
  BenchStore store;
  if (!store.onDisk()) return state.SkipWithError("store fell back to memory");
  int value = 0;
  for (auto _ : state) seed(store.prefs(), ++value);
}
BENCHMARK(BM_PrefsSeedingCommittedKeyByKey);

void BM_PrefsSeedingCommittedAsOneTransaction(benchmark::State& state) {
  BenchStore store;
  if (!store.onDisk()) return state.SkipWithError("store fell back to memory");
  int value = 0;
  for (auto _ : state)
    if (!store.prefs().transaction([&] { seed(store.prefs(), ++value); })) state.SkipWithError("commit failed");
}
BENCHMARK(BM_PrefsSeedingCommittedAsOneTransaction);

}  // namespace
