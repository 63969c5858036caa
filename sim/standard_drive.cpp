#include "sim/standard_drive.h"

#include "sim/factory_cells.h"

namespace sim {
namespace {

// Gains the parameter library stores with their nibbles exchanged.
constexpr uint8_t NibblesExchanged(uint8_t value) {
  return static_cast<uint8_t>((value << 4) | (value >> 4));
}

// KIP is 6 bits, stored with its two 3-bit halves exchanged.
constexpr uint8_t KipHalvesExchanged(uint8_t kip) {
  return static_cast<uint8_t>(((kip & 0x07) << 3) | ((kip >> 3) & 0x07));
}

constexpr uint16_t kFactoryBiquad[BiquadCoefficients::kCoefficients] = {
    852, 10989, 128, 132, 852, 10989, 128, 132, 852, 10989, 128, 132, 0, 1549, 0, 219};
constexpr size_t kFirstBiquadCell = 73;

// The factory's cells with the drive's own serial number.
Eeprom::Image FactoryImageWithSerial(const std::string& serialNumber, bool complete) {
  Eeprom::Image image = complete ? CompleteFactoryEepromImage() : FactoryEepromImage();
  WriteSerialNumber(image, serialNumber);
  return image;
}

}  // namespace

std::optional<uint8_t> LogicIdentity::Read(Drive& drive, uint8_t address) {
  if (address != kVersionRegister) return std::nullopt;
  return static_cast<uint8_t>((drive.Register(address) & 0xF0) | (version_ & 0x0F));
}

Eeprom::Image FactoryEepromImage() {
  Eeprom::Image image = Eeprom::ErasedImage();
  // Register 1: OpMode 2 (bits 7-6), CmdSrc 0 (bits 5-4), CommMode 0 (bits 3-2), EMUFunc 3
  // (bits 1-0).
  image[0] = Eeprom::Cell(1, (2 << 6) | (0 << 4) | (0 << 2) | 3);
  // Register 2: KII 0 (bit 7), BatFDis 1 (bit 6), KIP 19 (bits 5-0).
  image[1] = Eeprom::Cell(2, (0 << 7) | (1 << 6) | KipHalvesExchanged(19));
  // Register 3: DPoles 3 (bits 7-3), DM1Map 3 (bits 2-0).
  image[2] = Eeprom::Cell(3, (3 << 3) | 3);
  // Register 4: Model 31, the M7Q-B (bits 7-3), DM2Map 2 (bits 2-0).
  image[3] = Eeprom::Cell(4, (31 << 3) | 2);
  // Register 32: DeadBand 9.
  image[15] = Eeprom::Cell(32, 9);
  // Register 16: KVP 64.
  image[23] = Eeprom::Cell(16, NibblesExchanged(64));
  // Register 50: ARF1 148.
  image[27] = Eeprom::Cell(50, NibblesExchanged(148));
  // Register 52: KVI 138.
  image[28] = Eeprom::Cell(52, NibblesExchanged(138));
  // Register 53: ARF0 112.
  image[29] = Eeprom::Cell(53, NibblesExchanged(112));
  // Registers 84 and 85: ILmtMinus 105, ILmtPlus 151.
  image[44] = Eeprom::Cell(84, 105);
  image[45] = Eeprom::Cell(85, 151);
  // The biquad coefficients, four cells each: index of the low byte into 42, the low byte into
  // 108, index of the high byte into 42, the high byte into 108.
  for (size_t k = 0; k < BiquadCoefficients::kCoefficients; ++k) {
    const size_t cell = kFirstBiquadCell + 4 * k;
    const auto index = static_cast<uint8_t>(2 * k);
    image[cell] = Eeprom::Cell(BiquadCoefficients::kIndexRegister, index);
    image[cell + 1] = Eeprom::Cell(BiquadCoefficients::kDataRegister,
                                   static_cast<uint8_t>(kFactoryBiquad[k] & 0xFF));
    image[cell + 2] = Eeprom::Cell(BiquadCoefficients::kIndexRegister, index + 1);
    image[cell + 3] = Eeprom::Cell(BiquadCoefficients::kDataRegister,
                                   static_cast<uint8_t>(kFactoryBiquad[k] >> 8));
  }
  WriteSerialNumber(image, kFactorySerialNumber);
  return image;
}

Eeprom::Image CompleteFactoryEepromImage() {
  Eeprom::Image image = FactoryEepromImage();
  for (const FactoryCell& cell : kFactoryCells) {
    image[cell.cell] = Eeprom::Cell(cell.fpgaRegister, cell.value);
  }
  return image;
}

StandardDrive::StandardDrive(platform::Clock& clock, StandardDriveOptions options)
    : drive_(clock, DriveOptions{options.baud, options.wireTime}),
      feedback_(drive_.Add<QrvFeedback>(clock, options.feedback)),
      eeprom_(drive_.Add<Eeprom>(
          FactoryImageWithSerial(options.serialNumber, options.completeFactoryImage),
          options.eepromBusyMs)),
      logic_(drive_.Add<LogicIdentity>(options.logicVersion)),
      window_(drive_.Add<MemoryWindow>()),
      biquad_(drive_.Add<BiquadCoefficients>()),
      faultHistory_(drive_.Add<FaultHistory>(FaultHistory::FactoryLog())),
      motor_(options.motor ? &drive_.Add<MotorDrive>(clock, *options.motor, window_, logic_)
                           : nullptr),
      signals_(drive_.Add<LiveSignals>()),
      programmer_(drive_.Add<LogicProgrammer>()) {
  window_.SetByte(MemoryWindow::kLogicVersionByte, options.logicVersion);
  window_.SetByte(MemoryWindow::kLogicMinorByte, options.logicMinor);
  window_.SetByte(MemoryWindow::kLogicLetterByte, options.logicLetter);
  feedback_.ConnectWindow(window_);
  if (motor_ != nullptr) motor_->Connect(signals_);
  drive_.PowerUp();
}

}  // namespace sim
