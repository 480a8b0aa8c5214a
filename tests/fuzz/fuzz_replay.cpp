// Runs a fuzz target without libFuzzer, so the ordinary build and `./test` run it:
// every corpus file once, then a bounded number of mutations of the smaller ones,
// from a fixed seed (the same inputs on every run). A fault crashes the process;
// under the asan preset the sanitizers report it.
//
//   <target>_replay [--mutations N] [--seed S] FILE_OR_FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Mutating large files would spend the count on a few slow inputs.
constexpr size_t kMutateAtMost = 64 * 1024;

const char* const kTokens[] = {
    "1e400", "-1e400", "1e39", "1e300", "-0", "2147483648", "-2147483649", "4294967297", "18446744073709551616",
    "9223372036854775807", "\xFF", "\xC0\x80", "\xED\xA0\x80", "\\u0000", "\\ud800", "\\n", "\n", "\"", "[", "]",
    "{", "}", ",", ":", "null", "true", "[[[[[[[[[[[[[[[[", "\"children\": [", "\"template\": \"MainMenuPanel\"",
    "\"name\": \"", "\"components\": [{\"type\": \"", "Button[4294967296]", "\"depth\": ", "\"frames\": ",
    "\"seconds\": ", "\"value\": ", "\"path\": \"Canvas/", "/", "..", "[2]",
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937& rng) {
  auto below = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  const int edits = 1 + static_cast<int>(below(4));
  for (int e = 0; e < edits; ++e) {
    const size_t at = below(s.size() + 1);
    switch (below(6)) {
      case 0:  // flip a bit
        if (!s.empty()) s[std::min(at, s.size() - 1)] ^= static_cast<char>(1 << below(8));
        break;
      case 1:  // any byte
        s.insert(at, 1, static_cast<char>(below(256)));
        break;
      case 2:  // a token that reaches an edge
        s.insert(at, kTokens[below(std::size(kTokens))]);
        break;
      case 3:  // cut
        s.erase(at, below(64));
        break;
      case 4: {  // repeat a piece
        const std::string piece = s.substr(at, below(128));
        s.insert(at, piece);
        break;
      }
      default: {  // a piece of another input
        const std::string& other = corpus[below(corpus.size())];
        const size_t from = below(other.size() + 1);
        s.insert(at, other.substr(from, below(256)));
      }
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 0;
  unsigned seed = 1;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mutations" && i + 1 < argc) {
      mutations = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (fs::is_directory(a)) {
      for (auto& e : fs::recursive_directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.push_back(a);
    }
  }
  std::sort(files.begin(), files.end());  // the same order, so the same inputs, on every machine
  std::vector<std::string> corpus, small;
  for (auto& f : files) {
    corpus.push_back(readAll(f));
    if (corpus.back().size() <= kMutateAtMost) small.push_back(corpus.back());
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "fuzz replay: no corpus files\n");
    return 2;
  }
  for (auto& input : corpus) run(input);
  std::mt19937 rng(seed);
  if (!small.empty())
    for (long i = 0; i < mutations; ++i) run(mutate(small[rng() % small.size()], corpus, rng));
  std::printf("fuzz replay: %zu corpus inputs, %ld mutations (seed %u)\n", corpus.size(), mutations, seed);
  return 0;
}
