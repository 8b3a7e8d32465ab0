#pragma once
// The older generation's EEPROM settings this program addresses by name. Each constant is the
// setting's offset in the full set; eeOffset() turns it into the offset in force now (the
// software type may move a setting), so look it up at the time of use.
#include "data/globals.h"

#include <cstdint>

inline constexpr int32_t eeMiscFlags = 1; // eight flags, bit i in chkMisc2(i)
inline constexpr int32_t eeRaw8 = 8;
inline constexpr int32_t eeRaw9 = 9;
inline constexpr int32_t eeRaw10 = 10;
inline constexpr int32_t eeStartHelp = 11;
inline constexpr int32_t eeChoke = 12;
inline constexpr int32_t eeChargeTime = 13;
inline constexpr int32_t eeAccelDelay = 14;
inline constexpr int32_t eeInjMode = 345;
inline constexpr int32_t eeIgnEdge = 346;
inline constexpr int32_t eeAccelTable = 350; // ten cells
inline constexpr int32_t eeVoltCorrection = 361;
inline constexpr int32_t eeTpsMin = 365;
inline constexpr int32_t eeTpsMax = 366;
inline constexpr int32_t eeChokeEndTemp = 367;
inline constexpr int32_t eeLambdaSetpoints = 370;  // ten cells
inline constexpr int32_t eeLambdaMaxControl = 380; // ten cells
inline constexpr int32_t eeIdleAdvance = 392;      // five cells, 500 to 900 rpm
inline constexpr int32_t eePwmMode = 399;          // bits 0..3 PWM1, 4..7 PWM2
inline constexpr int32_t eeLoadGain = 496;
inline constexpr int32_t eeLoadOffset = 497;
inline constexpr int32_t eeLoadMode = 498; // 0: MAP
inline constexpr int32_t eeRaw500 = 500;
inline constexpr int32_t eeRaw501 = 501;
inline constexpr int32_t eeIdleValveMin = 502;
inline constexpr int32_t eeIdleValveMax = 503;
inline constexpr int32_t eeIdleValveSetpoint = 504;     // low byte
inline constexpr int32_t eeIdleValveSetpointHigh = 505; // high byte
inline constexpr int32_t eeMotorBrakeLow = 507;         // signed word, low byte first
inline constexpr int32_t eeMotorBrakeHigh = 509;        // signed word, low byte first
inline constexpr int32_t eeLaunchRpm = 511;             // low byte; 500 for software type 30
inline constexpr int32_t eeLaunchRpmHigh = 512;         // high byte; 501 for software type 30
inline constexpr int32_t eeRaw513 = 513;
inline constexpr int32_t eeRaw514 = 514;
inline constexpr int32_t eeBoostIgnCut = 515;
inline constexpr int32_t eeNtc1 = 516;
inline constexpr int32_t eeNtc2 = 517;
inline constexpr int32_t eeLambdaType = 518; // non-zero: wideband
inline constexpr int32_t eeRaw520 = 520;
inline constexpr int32_t eeRaw521 = 521;
inline constexpr int32_t eeRaw522 = 522;
inline constexpr int32_t eeBoostSetpoints = 540; // sixteen cells
inline constexpr int32_t eeInjAdvance0 = 558;    // eeInjAdvance0 + n is the n-th of sixteen constants
inline constexpr int32_t eeIdleFuelMap = 950;    // sixteen cells
inline constexpr int32_t eeAlsIgnRetard = 967;
inline constexpr int32_t eeAlsFuel = 968;
inline constexpr int32_t eeNtc3 = 969;
inline constexpr int32_t eeNtc4 = 970;
inline constexpr int32_t eeLaunchMode = 971; // 0..5
inline constexpr int32_t eeLaunchDelay = 972;
inline constexpr int32_t eeAccelLimiterMode = 973;
inline constexpr int32_t eeAccelLimiterValue = 974;
inline constexpr int32_t eeFlatShiftStartDelay = 977;
inline constexpr int32_t eeFlatShiftStopDelay = 978;
inline constexpr int32_t eeNtcMultiplier = 979;
inline constexpr int32_t eeWaterWarning = 980;
inline constexpr int32_t eeAirWarning = 981;
inline constexpr int32_t eeOilWarning = 982;
inline constexpr int32_t eeTemp4Warning = 983;
inline constexpr int32_t eeVolt1Warning = 984; // eeVolt1Warning + n: volt warning n + 1
inline constexpr int32_t eeVolt2Warning = 985;
inline constexpr int32_t eeVolt3Warning = 986;
inline constexpr int32_t eeVolt4Warning = 987;
inline constexpr int32_t eeRaw1000 = 1000; // a word
inline constexpr int32_t eeRaw1002 = 1002;
inline constexpr int32_t eeColdRpmLimit = 1005; // a word
inline constexpr int32_t eeInjMultiplier = 1026;
inline constexpr int32_t eeStartHelpLength = 1027;
inline constexpr int32_t eeRaw1028 = 1028;
inline constexpr int32_t eeMapSensorType = 1029; // 0..5
