#pragma once
// Two columns of LEDs showing a live state word: bit k lights the first column's LED k, bit
// k + 8 the second column's.
#include <span>

class ImageBox;

// Takes the value as a 16-bit whole number (halves to even). A value that is no such number
// leaves every picture as it was; nothing is raised.
void showStateLeds(double value, std::span<ImageBox* const> first, std::span<ImageBox* const> second);
