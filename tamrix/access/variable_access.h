// The variable rules, written once: how each shape of variable (a register, the model, the
// auxiliary-feedback type, a scaled register, the command gain and offset over the PWM pair, the
// external faults, the heat-sink trip) is read and written. They run over a raw-value store: the
// drive's live registers for the drive on the link, or a node's offline copy.
#pragma once

#include <cstdint>
#include <string_view>

#include "tamrix/access/conversion.h"

namespace tamrix {

class RegisterMap;
class UnitScaling;
class VariableCatalogue;
class VariableLayouts;
struct NodeConfiguration;
struct VariableDefinition;

// A node's raw values, with the unit mode and model its conversions follow.
class RawStore {
 public:
  virtual ~RawStore() = default;
  // The drive on the link (true) or an offline copy.
  virtual bool Live() const = 0;
  // The node number the conversions take: 0 for the drive on the link.
  virtual int Node() const = 0;
  virtual int32_t Units() const = 0;
  virtual int32_t Model() const = 0;
  virtual int32_t Read(std::string_view name, int32_t& raw) = 0;
  // Range-checked in the store's units.
  virtual int32_t Write(std::string_view name, int32_t raw) = 0;
  // The model variable: the drive's register, or the offline node's stored model.
  virtual int32_t ReadModel(std::string_view name, double& value) = 0;
  virtual int32_t WriteModel(std::string_view name, int32_t model) = 0;
};

// The registers of the drive on the link, confirmed by the register map's reads and writes.
class LiveRegisters final : public RawStore {
 public:
  LiveRegisters(RegisterMap& registers, int32_t units, int32_t model)
      : registers_(registers), units_(units), model_(model) {}
  bool Live() const override { return true; }
  int Node() const override { return 0; }
  int32_t Units() const override { return units_; }
  int32_t Model() const override { return model_; }
  int32_t Read(std::string_view name, int32_t& raw) override;
  int32_t Write(std::string_view name, int32_t raw) override;
  int32_t ReadModel(std::string_view name, double& value) override;
  int32_t WriteModel(std::string_view name, int32_t model) override;

 private:
  RegisterMap& registers_;
  int32_t units_;
  int32_t model_;
};

// A node's offline copy in the register map's node caches, and its stored configuration.
class NodeCopy final : public RawStore {
 public:
  NodeCopy(RegisterMap& registers, NodeConfiguration& node, int number)
      : registers_(registers), node_(node), number_(number) {}
  bool Live() const override { return false; }
  int Node() const override { return number_; }
  int32_t Units() const override;
  int32_t Model() const override;
  int32_t Read(std::string_view name, int32_t& raw) override;
  int32_t Write(std::string_view name, int32_t raw) override;
  int32_t ReadModel(std::string_view name, double& value) override;
  int32_t WriteModel(std::string_view name, int32_t model) override;

 private:
  RegisterMap& registers_;
  NodeConfiguration& node_;
  int number_;
};

class VariableAccess {
 public:
  VariableAccess(UnitScaling& scaling, const VariableCatalogue& catalogue,
                 const VariableLayouts& layouts)
      : scaling_(scaling), catalogue_(catalogue), layouts_(layouts) {}

  // The value of the variable named `name` (as given) with this definition. Status 21 for a
  // variable without a value of its own in the store, or the reads' and conversion's status.
  int32_t Get(const VariableDefinition& definition, std::string_view name, RawStore& store,
              double& value);
  // Stores a value. Live, a gain or filter value is refused when the drive cannot tell its
  // logic version, and writing one register of the PWM pair rewrites the other first.
  int32_t Put(const VariableDefinition& definition, std::string_view name, RawStore& store,
              double value);

 private:
  friend class VariableDictionary;

  int32_t GetAuxFBType(RawStore& store, double& value);
  int32_t PutAuxFBType(RawStore& store, double value);
  int32_t GetCommandPair(Conversion code, RawStore& store, double& value);
  int32_t PutCommandPair(Conversion code, RawStore& store, double value);
  int32_t PutOnePwmRegister(Conversion code, RawStore& store, double value);
  int32_t GetExtFaults(RawStore& store, double& value);

  UnitScaling& scaling_;
  const VariableCatalogue& catalogue_;
  const VariableLayouts& layouts_;
};

}  // namespace tamrix
