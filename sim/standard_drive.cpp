#include "sim/standard_drive.h"

namespace sim {

std::optional<uint8_t> LogicIdentity::Read(Drive& drive, uint8_t address) {
  if (address != kVersionRegister) return std::nullopt;
  return static_cast<uint8_t>((drive.Register(address) & 0xF0) | (version_ & 0x0F));
}

Eeprom::Image FactoryEepromImage() {
  Eeprom::Image image = Eeprom::ErasedImage();
  image[3] = Eeprom::Cell(4, 31 << 3);
  image[23] = Eeprom::Cell(16, 64);
  return image;
}

StandardDrive::StandardDrive(platform::Clock& clock, StandardDriveOptions options)
    : drive_(clock, DriveOptions{options.baud}),
      eeprom_(drive_.Add<Eeprom>(FactoryEepromImage(), options.eepromBusyMs)) {
  drive_.Add<LogicIdentity>(options.logicVersion);
  drive_.PowerUp();
}

}  // namespace sim
