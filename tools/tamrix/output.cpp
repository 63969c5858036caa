#include "output.h"

#include <algorithm>
#include <cstdio>

namespace tamrix_cli {

namespace {

std::vector<size_t> Widths(const std::vector<std::vector<std::string>>& rows, size_t columns) {
  std::vector<size_t> widths(columns, 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  return widths;
}

void PrintRow(const std::vector<std::string>& row, const std::vector<size_t>& widths,
              const std::string& indent) {
  std::string line = indent;
  for (size_t i = 0; i < row.size(); ++i) {
    line += row[i];
    if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
  }
  std::printf("%s\n", line.c_str());
}

}  // namespace

void Table::Print() const {
  std::vector<std::vector<std::string>> all{headings_};
  all.insert(all.end(), rows_.begin(), rows_.end());
  const std::vector<size_t> widths = Widths(all, headings_.size());
  for (const auto& row : all) PrintRow(row, widths, "");
}

void Table::PrintRows() const {
  const std::vector<size_t> widths = Widths(rows_, headings_.size());
  for (const auto& row : rows_) PrintRow(row, widths, "  ");
}

std::string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

void PrintJson(const nlohmann::json& document) { std::printf("%s\n", document.dump(2).c_str()); }

}  // namespace tamrix_cli
