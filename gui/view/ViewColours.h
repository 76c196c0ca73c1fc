#pragma once
// Colours kept as the settings store them (red in the lowest byte) as Qt colours.

#include <QColor>

#include <cstdint>

inline QColor ToQColor(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
        static_cast<int>(colour >> 16 & 0xFF));
}
