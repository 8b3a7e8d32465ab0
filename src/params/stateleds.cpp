#include "stateleds.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "platform/picturebox.h"

#include <exception>

void showStateLeds(double value, std::span<ImageBox* const> first, std::span<ImageBox* const> second) {
    int word = 0;
    try {
        word = toInt16(value);
    } catch (const std::exception&) {
        return; // a scaling that does not fit the word: the last state stays shown
    }
    auto show = [word](std::span<ImageBox* const> leds, int firstBit) {
        for (size_t k = 0; k < leds.size(); ++k)
            leds[k]->setPicture((word & bitMask[firstBit + k]) != 0 ? ledGreen : ledGrey);
    };
    show(first, 0);
    show(second, 8);
}
