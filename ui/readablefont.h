#pragma once

// The face a password is shown in: the installed monospace face in which
// characters easily taken for one another look most unlike.
#include <QFont>
#include <QString>
#include <utility>

// The characters that are easily taken for one another in a password.
inline constexpr std::pair<char, char> kLookAlikes[] = {
    {'0', 'O'}, {'0', 'o'}, {'O', 'o'}, {'1', 'l'}, {'1', 'I'}, {'l', 'I'}, {'I', '|'},
    {'l', '|'}, {'1', '|'}, {'5', 'S'}, {'2', 'Z'}, {'8', 'B'}, {'0', 'D'}, {'0', 'Q'},
};

// How unlike two characters look in `font`: the share of the pixels inked
// by either that only one of them inks, drawn at the same place (0 to 1).
double GlyphDifference(const QFont &font, QChar a, QChar b);

// The installed monospace face in which the look-alikes differ most, at the
// size of `base`: chosen by drawing them, not by the faces' names. Only a
// face that has its own glyph for every character of the pools counts, and
// never one that draws in colour (an emoji face). `base` itself when no
// face qualifies.
QFont ReadablePasswordFont(const QFont &base);
