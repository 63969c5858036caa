// Raw register values and engineering values: the conversion rules by conversion code, the small
// exponent-and-mantissa formats the drive stores its gains and filter frequencies in, and the
// rules of the variables composed from several registers.
#pragma once

#include <cstdint>
#include <optional>

#include "tamrix/access/conversion.h"

namespace tamrix {

class RegisterMap;
class DriveConfiguration;



// The auxiliary-feedback type from its five selection bits; -1 for a combination it has no
// type for.
int32_t AuxFBTypeFromBits(int32_t mitEn, int32_t hallsDis, int32_t enDatEnb, int32_t divisorSrc,
                          int32_t src);
struct AuxFBBits {
  int32_t mitEn, hallsDis, divisorSrc, enDatEnb, src;
};
// Status 22 for a type outside 0-6.
int32_t AuxFBTypeToBits(double type, AuxFBBits& bits);

// The command gain and offset as a second view of the PWMPlus/PWMMinus pair. Status 9 for a model
// without scaling data, 22 for a unit mode other than torque or velocity where it matters.
int32_t CmdGainFromPWM(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t unitMode,
                       int32_t model, double& gain);
int32_t CmdOffsetFromPWM(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t model,
                         double& offset);
int32_t PWMPlusFromCmd(double gain, double offset, int32_t cmdSrc, int32_t unitMode,
                       int32_t model, int32_t& plus);
int32_t PWMMinusFromCmd(double gain, double offset, int32_t cmdSrc, int32_t unitMode,
                        int32_t model, int32_t& minus);
// Both registers of the pair for a gain and an offset: PWMPlus, then PWMMinus.
int32_t PWMPairFromCmd(double gain, double offset, int32_t cmdSrc, int32_t unitMode, int32_t model,
                       int32_t& plus, int32_t& minus);
// The pair after a new command gain or offset, the other one kept as the present pair gives it.
// `plus` and `minus` hold the present pair on entry.
int32_t PWMPairWithCommand(Conversion code, double value, int32_t cmdSrc, int32_t unitMode,
                           int32_t model, int32_t& plus, int32_t& minus);
// The largest gain an offset leaves room for, and the offsets a gain leaves room for, given the
// largest raw magnitude of the pair.
int32_t CmdGainLimit(double offset, double largestRaw, int32_t cmdSrc, int32_t unitMode,
                     int32_t model, double& limit);
int32_t CmdOffsetLimits(double gain, double largestRaw, int32_t cmdSrc, int32_t unitMode,
                        int32_t model, double& minimum, double& maximum);

// The external fault number from its two registers: 0 none, k + 1 for the single bit k, 16 plus
// the lowest bit's number for several.
int32_t ExtFaultNumber(int32_t extFaults1, int32_t extFaults2);

// The conversions by code. The gain and filter codes depend on the logic version: the drive's
// (read live) for node 0, the stored one for nodes 1-6. DeadBand's width follows the logic version
// byte of the motor-data window, read at every conversion of its code.
class UnitScaling {
 public:
  UnitScaling(RegisterMap& registers, DriveConfiguration& configuration)
      : registers_(registers), configuration_(configuration) {}

  // Status 1, 9 unknown model, 22 unit mode without a formula, 21 unknown code. With
  // `refuseUnknownLogic`, as for EngToRaw: a live reading is not converted in the format of logic
  // the drive did not tell.
  int32_t RawToEng(Conversion code, int32_t unitMode, int32_t model, int32_t raw, int node,
                   double& value, bool refuseUnknownLogic = false);
  // Status 1, 9, 22, or 99 for a code that cannot be written. With `refuseUnknownLogic`, the gain
  // and filter formats of node 0 give the status of reading the drive's logic
  // version when that fails, instead of taking the drive for old logic.
  int32_t EngToRaw(Conversion code, int32_t unitMode, int32_t model, double value, int node,
                   int32_t& raw, bool refuseUnknownLogic = false);

 private:
  // What the rule needs besides the raw value: the model's scale, the unit mode and, where the
  // rule follows them, the node's logic version and DeadBand's width.
  int32_t InputsFor(const ConversionRule& rule, const ModelScale& scale, int32_t unitMode,
                    int node, bool refuseUnknownLogic, ScaleInputs& in);
  int32_t LogicVersionOf(int node, bool refuseUnknown, int32_t& version);
  int DeadBandWidth();

  RegisterMap& registers_;
  DriveConfiguration& configuration_;
};

}  // namespace tamrix
