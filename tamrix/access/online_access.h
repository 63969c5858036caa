// Drive variables read and written live on the connected drive, in engineering units, by name;
// the serial number and logic version texts; the fault log; sampled mean and spread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrix {

class DriveLink;
class RegisterMap;
class VariableCatalogue;
class UnitScaling;
class VariableAccess;
class VariableLayouts;
class LiveRegisters;

// Handed control once per sample while a value is being sampled, so that a user interface stays
// responsive.
using SampleHook = void (*)(void* context);

struct Sampled {
  double mean;
  double spread;  // population standard deviation
};

class OnlineAccess {
 public:
  OnlineAccess(DriveLink& link, RegisterMap& registers, VariableCatalogue& catalogue,
               VariableLayouts& layouts, VariableAccess& variables)
      : link_(link),
        registers_(registers),
        catalogue_(catalogue),
        layouts_(layouts),
        variables_(variables) {}

  int32_t ReadVariableOnline(std::string_view name, double& value);
  int32_t WriteVariableOnline(std::string_view name, double value);

  int32_t GetVariable(std::string_view name, double& value);
  int32_t PutVariable(std::string_view name, double value);
  // Texts of at most 24 characters.
  int32_t GetString(std::string_view name, std::string& text);
  int32_t PutString(std::string_view name, std::string_view text);
  // Always succeeds; a fault that cannot be read is 0.
  uint8_t GetFaultHistory(int32_t historyEntry, int32_t index);
  // `decimals` for mean and spread (the variance is rounded to 6 first).
  int32_t Sample(std::string_view name, int32_t count, int decimals, Sampled& result);
  // The unit text of a variable for the drive on the link; empty when it cannot be had.
  std::string OnlineUnitText(std::string_view name);

  void SetSampleHook(SampleHook hook, void* context) {
    sampleHook_ = hook;
    sampleContext_ = context;
  }

 private:
  friend class VariableDictionary;

  int32_t RefreshCurrentLimitCode(std::string_view name, bool setLayout);
  // The drive on the link as a store of raw values, in its units and model.
  LiveRegisters Drive();
  int32_t ReadSerialNumber(std::string& text);
  int32_t ReadLogicVersionText(std::string& text);

  DriveLink& link_;
  RegisterMap& registers_;
  VariableCatalogue& catalogue_;
  VariableLayouts& layouts_;
  VariableAccess& variables_;
  uint8_t lastMajorVersionByte_ = 0;
  SampleHook sampleHook_ = nullptr;
  void* sampleContext_ = nullptr;
};

}  // namespace tamrix
