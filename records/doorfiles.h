// The door's files and the BBS files it reads at every menu cycle and every
// wall drawing. LoadFiles replaces the four records from disk each time;
// nothing is cached between cycles.
#pragma once
#include "kit/state/exitinfo.h"
#include "records/configra.h"
#include "records/configrecord.h"
#include "records/linerstore.h"
#include "records/wallrules.h"

namespace liner {

// In the door's program directory.
constexpr const char* ConfigFileName = "vexline.cfg";

extern ConfigRecord Config;              // vexline.cfg
extern ConfigRaRecord ConfigRa;          // CONFIG.RA in the directory named by RA
extern kit::ExitInfoRecord DoorExitInfo; // the door's own copy of exitinfo.bbs, loaded here

// Reads vexline.dat (creating it when missing), vexline.cfg, exitinfo.bbs and
// CONFIG.RA. A missing vexline.cfg, exitinfo.bbs or CONFIG.RA clears the
// local screen, shows why and ends the program with exit code 0.
void LoadFiles();

// The directory of the wall's files that the door writes (vexline.dat, its
// lock and its history), DOS form with its closing backslash: the data
// directory (kit/state/datadir.h). Every path of those files is made from
// this one.
std::string WallDirectory();
// The wall's files, host paths; the export's settings next to vexline.cfg.
WallFiles DoorWallFiles();

// The sysop's rules (banned names, refused words) next to vexline.cfg.
WallRules DoorWallRules();

// This node's number for the history: the door's first parameter, when it
// is a number of 1 to 65535; 0 otherwise.
uint16_t NodeNumber();

// Full DOS names of the door's files.
std::string StorePath();
std::string ConfigPath();

// The low byte of a 16-bit configuration field: colours, widths, positions.
inline uint8_t Lo8(int16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

} // namespace liner
