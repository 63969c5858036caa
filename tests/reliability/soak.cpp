// soak: a long commissioning session against the in-process simulated drive on a virtual clock,
// to show that the libraries neither fail nor grow over it.
//
//   soak [--exchanges N] [--round-trips N] [--max-growth-kb K]
//
// First N register exchanges (default 1000000) through the parameter library's exports: online
// reads and writes of a gain, raw register reads and writes, in turn. Then N parameter-set round
// trips (default 1000): the user set from the drive's registers into node 0, into the drive's NV,
// back from NV, into a parameter file and back from it. Every call must succeed. Resident memory
// (from /proc/self/statm) is printed before, after a warm-up, in the middle and after; the run
// fails when it has grown by more than K KiB (default 1024) since the warm-up. Under
// AddressSanitizer the growth is only printed unless --max-growth-kb is given.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/sim_world.h"
#include "tamrix.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed blocks in its quarantine (256 MB) and grows its shadow memory, so
// resident memory says nothing about the libraries there; LeakSanitizer checks at exit that
// everything allocated was freed. The bound applies only when given.
constexpr bool kBoundByDefault = false;
#else
constexpr bool kBoundByDefault = true;
#endif

struct Options {
  uint64_t exchanges = 1000000;
  uint64_t roundTrips = 1000;
  uint64_t maxGrowthKb = 1024;
  bool bounded = kBoundByDefault;
};

bool ParseCount(const char* text, uint64_t& out) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || text[0] == '-') return false;
  out = v;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    uint64_t* target = arg == "--exchanges"       ? &o.exchanges
                       : arg == "--round-trips"   ? &o.roundTrips
                       : arg == "--max-growth-kb" ? &o.maxGrowthKb
                                                  : nullptr;
    if (target == &o.maxGrowthKb) o.bounded = true;
    if (target == nullptr || i + 1 >= argc || !ParseCount(argv[++i], *target)) {
      std::fprintf(stderr,
                   "usage: soak [--exchanges N] [--round-trips N] [--max-growth-kb K]\n");
      return false;
    }
  }
  return true;
}

uint64_t ResidentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long size = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%llu %llu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

void Report(const char* when, uint64_t done, const char* what) {
  std::printf("%-22s %10llu %-12s resident %8llu KiB\n", when,
              static_cast<unsigned long long>(done), what,
              static_cast<unsigned long long>(ResidentKb()));
  std::fflush(stdout);
}

bool Failed(const char* call, int32_t status, uint64_t at) {
  if (status == 1) return false;
  char message[TAMRIX_MESSAGE_SIZE] = "";
  ErrorMessage_Tamrix(status, message);
  std::fprintf(stderr, "soak: %s failed with %d (%s) at %llu\n", call, status, message,
               static_cast<unsigned long long>(at));
  return true;
}

// Register exchanges until the drive has handled `target` frames in all.
bool Exchanges(testing_support::SimWorld& world, uint64_t target, uint64_t& done) {
  const uint64_t base = world.drive().ExchangeCount() - done;
  const uint8_t kvpRegister = 16;
  for (uint64_t step = 0; done < target; ++step) {
    double kvp = 0;
    int32_t raw = 0;
    switch (step % 4) {
      case 0:
        if (Failed("GetVariableOnline_Tamrix", GetVariableOnline_Tamrix("KVP", &kvp), done)) {
          return false;
        }
        break;
      case 1:
        if (Failed("PutVariableOnline_Tamrix",
                   PutVariableOnline_Tamrix("KVP", step % 8 == 1 ? 0.05 : 0.03), done)) {
          return false;
        }
        break;
      case 2:
        if (Failed("ReadUnitFPGA_Tamrix", ReadUnitFPGA_Tamrix(kvpRegister, &raw), done)) {
          return false;
        }
        break;
      default:
        if (Failed("WriteUnitFPGA_Tamrix",
                   WriteUnitFPGA_Tamrix(kvpRegister, static_cast<int32_t>(step % 200)), done)) {
          return false;
        }
        break;
    }
    done = world.drive().ExchangeCount() - base;
    if (step % 256 == 0) world.ForgetTraffic();
  }
  world.ForgetTraffic();
  return true;
}

bool RoundTrip(testing_support::SimWorld& world, const std::string& file, uint64_t at) {
  const bool ok = !Failed("RDFromDriveUser_Tamrix", RDFromDriveUser_Tamrix(), at) &&
                  !Failed("WRToNVUser_Tamrix", WRToNVUser_Tamrix(), at) &&
                  !Failed("RDFromNVUser_Tamrix", RDFromNVUser_Tamrix(), at) &&
                  !Failed("WRToFileUser_Tamrix", WRToFileUser_Tamrix(file.c_str()), at) &&
                  !Failed("RDFromFileUser_Tamrix", RDFromFileUser_Tamrix(file.c_str()), at);
  world.ForgetTraffic();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("tamrix-soak-" + std::to_string(getpid()) + ".txt"))
          .string();
  Report("before", 0, "");
  int result = 0;
  {
    sim::StandardDriveOptions drive;
    drive.completeFactoryImage = true;  // an NV that holds every cell of both sets
    testing_support::SimWorld world(drive);
    if (!world.OpenSerial()) {
      std::fprintf(stderr, "soak: the simulated drive did not answer\n");
      return 1;
    }
    // Warm-up: the first calls size the libraries' buffers and the allocator's pools.
    uint64_t warm = 0;
    if (!Exchanges(world, 1000, warm) || !RoundTrip(world, file, 0)) return 1;
    const uint64_t baseline = ResidentKb();
    Report("after warm-up", warm, "exchanges");

    uint64_t done = 0;
    bool ok = Exchanges(world, options.exchanges / 2, done);
    if (ok) Report("middle", done, "exchanges");
    ok = ok && Exchanges(world, options.exchanges, done);
    if (ok) Report("after", done, "exchanges");
    uint64_t trips = 0;
    for (; ok && trips < options.roundTrips; ++trips) {
      ok = RoundTrip(world, file, trips);
      if (ok && trips + 1 == options.roundTrips / 2) Report("middle", trips + 1, "round trips");
    }
    if (ok) Report("after", trips, "round trips");
    std::filesystem::remove(file);
    if (!ok) return 1;
    const uint64_t end = ResidentKb();
    const uint64_t growth = end > baseline ? end - baseline : 0;
    std::printf("%llu exchanges, %llu round trips, resident %llu KiB after warm-up, %llu KiB at "
                "the end: grew %llu KiB ",
                static_cast<unsigned long long>(done), static_cast<unsigned long long>(trips),
                static_cast<unsigned long long>(baseline), static_cast<unsigned long long>(end),
                static_cast<unsigned long long>(growth));
    if (options.bounded) {
      std::printf("(bound %llu KiB)\n", static_cast<unsigned long long>(options.maxGrowthKb));
    } else {
      std::printf("(not bounded under AddressSanitizer)\n");
    }
    if (options.bounded && growth > options.maxGrowthKb) {
      std::fprintf(stderr, "soak: resident memory grew by %llu KiB\n",
                   static_cast<unsigned long long>(growth));
      result = 1;
    }
  }
  return result;
}
