// What a command prints: aligned tables for people, or one JSON document for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tamrix_cli {

class Table {
 public:
  explicit Table(std::vector<std::string> headings) : headings_(std::move(headings)) {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print() const;
  // The rows without the headings, indented: a record's fields under its name.
  void PrintRows() const;

 private:
  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
};

// Shows a double the way the drive's parameter files do: without trailing zeros.
std::string FormatNumber(double value);

// Prints a JSON document on standard output, whole numbers as integers (IntegersAsIntegers).
void PrintJson(const nlohmann::json& document);
// Prints a JSON document as one line on standard output (a line of a stream), whole numbers as
// integers, and flushes it.
void PrintJsonLine(const nlohmann::ordered_json& document);

// Every number of the document that is a whole number as an integer: the library hands every
// value over as a double, and a script reading 2.0 for an operating mode or a fault code finds a
// fraction where the drive holds an integer. Numbers beyond 2^53, where a double no longer holds
// every integer, stay as they are.
nlohmann::json IntegersAsIntegers(nlohmann::json document);
nlohmann::ordered_json IntegersAsIntegers(nlohmann::ordered_json document);

}  // namespace tamrix_cli
