#include "sim/memory_window.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "sim/drive.h"

namespace sim {
namespace {

// A whole unsigned number: decimal, or hexadecimal after 0x / 0X. No sign, spaces or trailing text.
std::optional<uint32_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

size_t MemoryWindow::SelectedAddress(const Drive& drive) {
  return (drive.Register(kBankRegister) & 1) * kBankSize + drive.Register(kAddressRegister);
}

std::optional<uint8_t> MemoryWindow::Read(Drive& drive, uint8_t address) {
  if (address != kDataRegister) return std::nullopt;
  return memory_[SelectedAddress(drive)];
}

std::span<const uint8_t> MemoryWindow::Bytes(size_t address, size_t count) const {
  if (address > kSize || count > kSize - address) {
    throw std::out_of_range("memory window range past its end");
  }
  return std::span<const uint8_t>(memory_).subspan(address, count);
}

bool MemoryWindow::SetBytes(size_t address, std::span<const uint8_t> bytes) {
  if (address > kSize || bytes.size() > kSize - address) return false;
  std::copy(bytes.begin(), bytes.end(), memory_.begin() + static_cast<std::ptrdiff_t>(address));
  return true;
}

std::optional<std::pair<uint16_t, uint8_t>> ParseWindowByte(std::string_view text) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto address = ParseNumber(text.substr(0, equals));
  const auto value = ParseNumber(text.substr(equals + 1));
  if (!address || !value || *address >= MemoryWindow::kSize || *value > 0xFF) return std::nullopt;
  return std::pair{static_cast<uint16_t>(*address), static_cast<uint8_t>(*value)};
}

bool LoadWindowFile(const std::string& path, MemoryWindow& window, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open window file \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  // One byte more than fits tells a file that is too long.
  std::vector<uint8_t> bytes(MemoryWindow::kSize + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int readErrno = errno;
  std::fclose(file);
  if (failed) {
    error = "cannot read window file \"" + path + "\": " + std::strerror(readErrno);
    return false;
  }
  if (got > MemoryWindow::kSize) {
    error = "window file \"" + path + "\" is longer than " + std::to_string(MemoryWindow::kSize) +
            " bytes";
    return false;
  }
  bytes.resize(got);
  return window.SetBytes(0, bytes);
}

}  // namespace sim
