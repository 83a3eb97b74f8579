#include "ui/SecondaryTextColour.h"

QColor secondaryTextColour(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}
