#pragma once

// The face a password is shown in: the installed monospace face in which
// characters easily taken for one another look most unlike.
#include <QFont>
#include <QString>
#include <QStringList>
#include <utility>

// The characters that are easily taken for one another in a password.
inline constexpr std::pair<char, char> kLookAlikes[] = {
    {'0', 'O'}, {'0', 'o'}, {'O', 'o'}, {'1', 'l'}, {'1', 'I'}, {'l', 'I'}, {'I', '|'},
    {'l', '|'}, {'1', '|'}, {'5', 'S'}, {'2', 'Z'}, {'8', 'B'}, {'0', 'D'}, {'0', 'Q'},
};

// How unlike two characters look in `font`: the share of the pixels inked
// by either that only one of them inks, drawn at the same place (0 to 1).
double GlyphDifference(const QFont &font, QChar a, QChar b);

// A family as the toolkit names it, split: where one family comes from two
// foundries, the toolkit names each "Family [Foundry]"; otherwise the
// foundry is left empty.
struct FaceName
{
    QString family;
    QString foundry;
};
FaceName SplitFaceName(const QString &toolkitFamily);

// The installed monospace face in which the look-alikes differ most, at the
// size of `base`: chosen by drawing them, not by the faces' names. Only a
// face that has its own glyph for every character of the pools counts, and
// never one that draws in colour (an emoji face), told by family and
// foundry. `base` itself when no face qualifies. Drawn without ligatures or
// any other substitution, whatever the face: every character of a password
// shows by itself, in a cell of its own.
QFont ReadablePasswordFont(const QFont &base);

// The search itself, over `families` (as the font database lists them): the
// index of the face chosen, or -1 where none qualifies. It loads and draws
// every fixed-pitch face installed, some ten milliseconds and a few MiB of
// mapped fonts with a desktop's fonts, so its answer is worth keeping.
qsizetype ReadablePasswordFamily(const QFont &base, const QStringList &families);

// `base` in `family` (unchanged where `family` is empty), laid out as a
// password is: without ligatures or any other substitution.
QFont PasswordFont(const QFont &base, const QString &family);
