// Genotype files: writing the marker file of 2000 animals x 50,000 two-allele markers in each
// layout (allele pairs, SNP codes, binary), flushed to disk with fsync, against writing the same
// number of bytes to disk with plain 1 MiB writes and fsync (as `dd bs=1M conv=fsync` does), in
// the same run and the same folder. Each is timed three times, alternating; the best time counts.
//   bench_genotype [folder]   (default: the folder of this program, so the build's disk rather
//                              than a temporary folder that may live in memory)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_folder.h"
#include "output/sim_fixture.h"

namespace {

constexpr int kAnimals = 2000;
constexpr int kChrom = 10;
constexpr int kMarkers = 5000;
constexpr int kRounds = 3;

// Seconds to write the genotype file of generation 0 and get it to disk; its size in `bytes`.
double TimeGenotypes(orvak_test::SimFixture<unsigned char>& f, const std::string& path,
                     long long& bytes) {
  auto start = std::chrono::steady_clock::now();
  FILE* fp = std::fopen(path.c_str(), "w");
  if (!fp) return -1;
  f.sim->FpMrk = fp;
  MyRnd.init_genrand(5);
  f.sim->SaveGenotype(0, kAnimals - 1, 0, 0);
  std::fflush(fp);
  fsync(fileno(fp));
  bytes = std::ftell(fp);
  std::fclose(fp);
  const double t = Seconds(start);
  std::remove(path.c_str());
  return t;
}

// Seconds to write `bytes` bytes in 1 MiB pieces and get them to disk.
double TimeDiskCopy(const std::string& path, long long bytes) {
  static const std::vector<char> block(1 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  for (long long left = bytes; left > 0;) {
    const ssize_t n =
        write(fd, block.data(), static_cast<size_t>(std::min<long long>(left, block.size())));
    if (n <= 0) break;
    left -= n;
  }
  fsync(fd);
  close(fd);
  const double t = Seconds(start);
  std::remove(path.c_str());
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = BenchFolder(argc, argv);
  std::string dir = base + "/bench_genotype_XXXXXX";
  if (!mkdtemp(&dir[0])) {
    std::printf("Cannot make a folder under %s\n", base.c_str());
    return 1;
  }

  orvak_test::SimFixture<unsigned char> f(std::vector<std::vector<orvak_test::LocusSpec>>(
      kChrom, std::vector<orvak_test::LocusSpec>(kMarkers, {'M', 2})));
  f.Populate(kAnimals / 2, kAnimals - kAnimals / 2);

  std::printf(
      "Genotype files: %d animals x %d markers, written and fsync'd, against 1 MiB writes of the "
      "same bytes and fsync\n",
      kAnimals, kChrom * kMarkers);
  struct Layout {
    const char* Name;
    unsigned char Format;
  };
  const Layout layouts[] = {
      {"allele pairs", 0}, {"SNP codes", GenoSnpCode}, {"binary", GenoBinary}};
  const std::string path = dir + "/geno.txt";
  double pairs = 0, codes = 0;
  for (const Layout& l : layouts) {
    f.pop->GenoFormat = l.Format;
    long long bytes = 0;
    double geno = 1e30, copy = 1e30;
    for (int r = 0; r < kRounds; ++r) {
      const double g = TimeGenotypes(f, path, bytes);
      const double c = TimeDiskCopy(path, bytes);
      if (g < 0 || c < 0) {
        std::printf("Cannot write %s\n", path.c_str());
        rmdir(dir.c_str());
        return 1;
      }
      geno = std::min(geno, g);
      copy = std::min(copy, c);
    }
    const double mb = bytes / 1e6;
    std::printf(
        "  %-12s: %6.1f MB, genotype file %6.3f s (%5.0f MB/s), disk copy %6.3f s (%5.0f MB/s), "
        "ratio %5.2f\n",
        l.Name, mb, geno, mb / geno, copy, mb / copy, geno / copy);
    if (l.Format == 0) pairs = geno / copy;
    if (l.Format == GenoSnpCode) codes = geno / copy;
  }
  std::printf("  ratios of allele pairs and SNP codes (goal <= 3 each): %5.2f %5.2f\n", pairs,
              codes);
  rmdir(dir.c_str());
  return 0;
}
