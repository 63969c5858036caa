// commtamrix-probe: opens a COM port through libcommtamrix and shows what the drive holds: a run
// of FPGA registers and a few EEPROM words. Uses the public C interface only.
#include <commtamrix.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void ShowRegisters(uint32_t first, uint32_t count) {
  std::printf("FPGA registers %u-%u:\n", first, first + count - 1);
  for (uint32_t address = first; address < first + count; ++address) {
    uint32_t value = 0;
    uint32_t reserved = 0;
    const int32_t status = GetVarFromFPGA(address, &value, &reserved);
    if (status == COMMTAMRIX_OK) {
      std::printf("  reg %3u = 0x%02X (%u)\n", address, value, value);
    } else {
      std::printf("  reg %3u : status %d\n", address, status);
    }
  }
}

void ShowEepromWords(uint32_t first, uint32_t count) {
  std::printf("EEPROM words %u-%u (register, data):\n", first, first + count - 1);
  for (uint32_t word = first; word < first + count; ++word) {
    uint32_t fpga = 0;
    uint32_t data = 0;
    const int32_t status = GetVarFromEEPROM(word, &fpga, &data);
    if (status != COMMTAMRIX_OK) {
      std::printf("  word %3u : status %d\n", word, status);
    } else if (fpga == 127 && data == 255) {
      std::printf("  word %3u : erased\n", word);
    } else {
      std::printf("  word %3u : register %u <- 0x%02X\n", word, fpga, data);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Read registers and EEPROM words of a drive through libcommtamrix."};
  uint32_t port = 1;
  int32_t baud = 19200;
  uint32_t firstRegister = 0;
  uint32_t registerCount = 32;
  uint32_t firstWord = 0;
  uint32_t wordCount = 8;
  app.add_option("--port", port, "COM port number (device from TAMRIX_COM<n>, else /dev/ttyS<n-1>)")
      ->capture_default_str();
  app.add_option("--baud", baud, "19200 or 115200")->capture_default_str();
  app.add_option("--first-register", firstRegister)->capture_default_str();
  app.add_option("--registers", registerCount, "How many registers to read")->capture_default_str();
  app.add_option("--first-word", firstWord)->capture_default_str();
  app.add_option("--words", wordCount, "How many EEPROM words to read")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  char version[COMMTAMRIX_VERSION_SIZE] = {};
  char built[COMMTAMRIX_COMPILE_TIME_SIZE] = {};
  CommTamrixVersion(version);
  CommTamrixCompileTime(built);
  std::printf("libcommtamrix %s, built %s\n", version, built);

  if (InitComPort(port, baud) != COMMTAMRIX_OK) {
    const int reason = errno;
    std::fprintf(stderr, "cannot open COM%u: %s\n", port, std::strerror(reason));
    if (reason == EACCES) {
      std::fprintf(stderr, "add your user to the device's group (usually dialout) and log in again\n");
    }
    return 1;
  }
  std::printf("COM%u open at %d baud\n", GetComport(), baud);
  if (registerCount > 0) ShowRegisters(firstRegister, registerCount);
  if (wordCount > 0) ShowEepromWords(firstWord, wordCount);
  InitComPort(0, 19200);
  return 0;
}
