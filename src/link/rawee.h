#pragma once
// Untyped EEPROM access: byte and word reads that queue nothing (their answers reach only the
// older settings window's hook), and byte writes that split a 16-bit value into two one-byte
// writes, high byte at the lower offset. The read/write wrappers keep the older names for
// callers written for the older single-byte protocol.
#include "basic/value.h"

#include <cstdint>

// reqParamRead of 1 (2) bytes at offset, unless fromReply. target is not used.
void requestEEByte(int16_t offset, const Value& target, bool fromReply);
void requestEEWord(int16_t offset, const Value& target, bool fromReply);

// Nothing while the main window's port is closed. Otherwise, when force16 or the eeImage entry
// at offset is marked 16-bit: two one-byte reqParamWrites, value div 256 at offset, value mod
// 256 at offset + 1; else one with the byte value. The offset is the word the frame carries
// (-1 is 65535); one beyond the image is not marked. Raises overflow for a byte out of 0..255
// (a word out of 0..65535) or a word at offset 65535 - before anything is sent.
void writeEEBytes(int16_t offset, int32_t value, bool force16);

// With the framed protocol selected (newCommunication = 1, always) these forward to the calls
// above; otherwise they send the older generation's single-byte frames directly. There a byte
// write whose flag is set or whose image entry is marked 16-bit goes as two frames, the low byte
// at offset, then, after letting events run and 50 ms, the high byte at offset + 1; a word write
// takes the value as a signed 16-bit number and writes its low byte at offset, then its high
// byte at offset + 1, with no pause between them.
void readEEByte(int16_t offset, const Value& target, bool fromReply);
void readEEWord(int16_t offset, const Value& target, bool fromReply);
void writeEEByte(int16_t offset, int32_t value, bool force16);
void writeEEWord(int16_t offset, int32_t value);

// Kept for callers of the older code: asks whether the port is open and ignores the answer.
void checkPortOpen();
