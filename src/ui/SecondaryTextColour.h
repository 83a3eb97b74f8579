#pragma once

#include <QColor>
#include <QPalette>

// The platform's colour for secondary text (subtitles, notes, dimmed labels) in the appearance
// now in force. On a Mac, AppKit's secondary label colour: Qt's palette has no role for it, and
// its placeholder colour is AppKit's far fainter placeholder text. Elsewhere, the placeholder
// colour of `palette`, the palette the text's widget inherits.
QColor secondaryTextColour(const QPalette &palette);
