// Start-up of the modelled PC for a program: the BIOS and DOS services on
// their interrupt vectors, the sysop's display and keyboard, and the local
// text console. The first thing the main procedure of vexline and vexcfg
// does (inside pc::RunProgram).
#pragma once
#include "platform/display.h"

namespace pc {

void StartPc(const DisplayChoice& display = {});

} // namespace pc
